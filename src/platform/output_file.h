#pragma once
// Writing the files a run produces (the report, the scene dump, screenshots).
#include <string>
#include <string_view>

#include "platform/json_file.h"

namespace bm {

/// Writes `bytes` to the file at `path` (created, or emptied first), or to standard output when
/// `path` is "-". The write and the close (the flush, for standard output) are both checked: a
/// full disk or a closed output gives "<path>: cannot write the file (<system's reason>)"
/// ("standard output: ..." for "-"), never a silent loss.
Result<> writeOutputFile(const std::string& path, std::string_view bytes);

}  // namespace bm
