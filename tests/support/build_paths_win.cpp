#include "support/build_paths_win.h"

namespace test_support {

std::wstring Widen(const std::string& text) {
    return {text.begin(), text.end()};
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

std::wstring BuildPath(const std::string& relative) {
    std::wstring path = Widen(std::string(QUORVEL_BINARY_DIR) + "/" + relative);
    for (wchar_t& c : path) {
        if (c == L'/')
            c = L'\\';
    }
    return path;
}

std::wstring BinaryDir() {
    return Widen(QUORVEL_BINARY_DIR);
}

}  // namespace test_support
