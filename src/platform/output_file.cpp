#include "platform/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bm {

Result<> writeOutputFile(const std::string& path, std::string_view bytes) {
  const bool toStdout = path == "-";
  auto failed = [&](int err) {
    std::string reason = "cannot write the file";
    if (err != 0) reason += std::string(" (") + std::strerror(err) + ")";
    return Error{toStdout ? "standard output" : path, "", reason};
  };
  errno = 0;
  std::FILE* f = toStdout ? stdout : std::fopen(path.c_str(), "wb");
  if (!f) return failed(errno);
  // Buffered bytes only meet the disk (or a closed descriptor) at the flush or the close, so
  // those are where most failures show.
  bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  int err = wrote ? 0 : errno;
  bool closed = toStdout ? std::fflush(f) == 0 && !std::ferror(f) : std::fclose(f) == 0;
  if (!closed && err == 0) err = errno;
  if (!wrote || !closed) return failed(err);
  return {};
}

}  // namespace bm
