// Paths of the build tree as Windows programs under Wine see it (drive Z:, backslashes), and the
// plain conversions between the tests' narrow and wide texts.
#pragma once

#include <string>

namespace test_support {

// The build tree's top folder.
std::wstring BinaryDir();
// A path under the build tree, e.g. BuildPath("src/pond/pond.exe").
std::wstring BuildPath(const std::string& relative);

// Each character widened as it is (the tests' texts are ASCII).
std::wstring Widen(const std::string& text);
// Each character below 128 as it is, any other as '?'.
std::string Narrow(const std::wstring& text);

}  // namespace test_support
