#include "tools/embed/embed.hpp"

#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace velmora::embed {
namespace fs = std::filesystem;
namespace {

bool servable_segment(const std::string& segment) {
  if (segment.empty() || segment == "." || segment == "..") return false;
  return std::all_of(segment.begin(), segment.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

// Adds every file below root under "/" + its relative path, skipping hidden entries and the
// folders named in `skip` (relative to root).
void add_tree(const fs::path& root, const std::vector<std::string>& skip,
              std::map<std::string, fs::path>& out) {
  if (!fs::is_directory(root)) {
    throw std::runtime_error(root.string() + " is not a folder.");
  }
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path relative = it->path().lexically_relative(root);
    const std::string name = it->path().filename().string();
    const bool skipped =
        std::find(skip.begin(), skip.end(), relative.generic_string()) != skip.end();
    if (!name.empty() && (name.front() == '.' || skipped)) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    std::string url;
    for (const auto& part : relative) {
      if (!servable_segment(part.string())) {
        throw std::runtime_error(it->path().string() +
                                 ": the name can't be served as it stands (letters, digits, "
                                 "'-', '_' and '.' only).");
      }
      url += "/" + part.string();
    }
    auto [existing, added] = out.emplace(url, it->path());
    if (!added) {
      throw std::runtime_error(url + " is given twice: " + existing->second.string() + " and " +
                               it->path().string() + ".");
    }
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Can't read " + path.string() + ".");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A C++ string literal for a URL made of servable characters only.
std::string quoted(const std::string& url) {
  return "\"" + url + "\"";
}

}  // namespace

std::vector<Source> collect_sources(const fs::path& web_dir, const fs::path& assets_dir) {
  std::map<std::string, fs::path> files;
  add_tree(web_dir, {}, files);
  add_tree(assets_dir, {"sources"}, files);
  std::vector<Source> out;
  for (auto& [url, file] : files) out.push_back(Source{url, file});
  return out;
}

std::string compress(std::string_view bytes) {
  std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                             &size, reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("Brotli compression failed.");
  }
  out.resize(size);
  return out;
}

std::vector<File> pack(const std::vector<Source>& sources) {
  std::vector<File> out;
  for (const auto& source : sources) {
    const std::string bytes = read_file(source.file);
    out.push_back(File{source.url, compress(bytes), bytes.size()});
  }
  return out;
}

std::string render_source(const std::vector<File>& files) {
  std::ostringstream cpp;
  cpp << "// Generated at build time from the web bundle and assets/. Do not edit.\n"
         "#include \"host/ui/embedded_content.hpp\"\n\n"
         "namespace velmora::host {\nnamespace {\n\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    cpp << "// " << files[i].url << "\n";
    cpp << "const unsigned char kFile" << i << "[] = {";
    const std::string& bytes = files[i].compressed;
    for (std::size_t b = 0; b < bytes.size(); ++b) {
      if (b % 24 == 0) cpp << "\n   ";
      cpp << ' ' << static_cast<unsigned>(static_cast<unsigned char>(bytes[b])) << ',';
    }
    cpp << "\n};\n\n";
  }
  cpp << "const ContentEntry kEntries[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    cpp << "    {" << quoted(files[i].url) << ", kFile" << i << ", sizeof kFile" << i << ", "
        << files[i].size << "u},\n";
  }
  if (files.empty()) cpp << "    {},\n";
  cpp << "};\n\n}  // namespace\n\n"
         "std::span<const ContentEntry> embedded_content() {\n"
      << (files.empty() ? "  return {};\n" : "  return kEntries;\n")
      << "}\n\n}  // namespace velmora::host\n";
  return cpp.str();
}

}  // namespace velmora::embed
