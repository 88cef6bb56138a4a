#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::embed {

// One file to compile in, and the URL path it is served at.
struct Source {
  std::string url;
  std::filesystem::path file;
};

// Every file of the web bundle and of assets/, keyed by URL path: <web>/index.html is
// "/index.html", <assets>/icons/ticket.svg is "/icons/ticket.svg". The artwork sources
// (assets/sources/) and hidden files are not served. Sorted by URL. Throws std::runtime_error
// when two files claim one URL or a name could not be served as it stands.
std::vector<Source> collect_sources(const std::filesystem::path& web_dir,
                                    const std::filesystem::path& assets_dir);

// Brotli at its best quality: the work is done once, at build time.
std::string compress(std::string_view bytes);

struct File {
  std::string url;
  std::string compressed;
  std::size_t size = 0;  // before compression
};

// Reads and compresses every source.
std::vector<File> pack(const std::vector<Source>& sources);

// The C++ source defining velmora::host::embedded_content() over these files.
std::string render_source(const std::vector<File>& files);

}  // namespace velmora::embed
