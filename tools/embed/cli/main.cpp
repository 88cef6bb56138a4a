// velmora-embed --web DIR --assets DIR --output FILE.cpp [--require URL]...
// Compiles the screens' files into a C++ table; the output is rewritten only when it changes, so
// an unchanged bundle rebuilds nothing.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "tools/embed/embed.hpp"

namespace {

// A missing or unreadable output reads as empty, which never equals rendered text, so the first
// run always writes.
std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path web;
  std::filesystem::path assets;
  std::filesystem::path output;
  std::set<std::string> required;
  // Arguments are read as flag-value pairs; a trailing flag without a value is never visited by
  // the loop.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    const std::string value = argv[i + 1];
    if (flag == "--web") {
      web = value;
    } else if (flag == "--assets") {
      assets = value;
    } else if (flag == "--output") {
      output = value;
    } else if (flag == "--require") {
      required.insert(value);
    } else {
      std::cerr << "velmora-embed: unknown option " << flag << "\n";
      return 2;
    }
  }
  // An even argc means an odd number of arguments, so a dangling flag such as "--web a --assets"
  // is refused here.
  if (web.empty() || assets.empty() || output.empty() || argc % 2 == 0) {
    std::cerr
        << "usage: velmora-embed --web DIR --assets DIR --output FILE.cpp [--require URL]...\n";
    return 2;
  }
  try {
    const auto sources = velmora::embed::collect_sources(web, assets);
    // Each URL found is struck off, leaving only the required ones that no file supplied.
    for (const auto& source : sources) required.erase(source.url);
    for (const auto& missing : required) {
      std::cerr << "velmora-embed: " << missing << " is missing from " << web.string() << " and "
                << assets.string() << "\n";
    }
    if (!required.empty()) return 1;
    const std::string text = velmora::embed::render_source(velmora::embed::pack(sources));
    // Output whose text is unchanged is left untouched, so its timestamp stays the same.
    if (read_all(output) != text) {
      const auto temporary = std::filesystem::path(output.string() + ".tmp");
      {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) throw std::runtime_error("Can't write " + temporary.string() + ".");
      }
      std::filesystem::rename(temporary, output);
    }
    std::cout << "velmora-embed: " << sources.size() << " files\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "velmora-embed: " << e.what() << "\n";
    return 1;
  }
}
