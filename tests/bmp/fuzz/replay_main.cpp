// Runs the fuzz target once over every file named on the command line, folders included (recursively).
// A crash or sanitizer report ends the program with a non-zero status; otherwise it reports the count.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void RunOne(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    int files = 0;
    for (int k = 1; k < argc; ++k) {
        const std::filesystem::path path = argv[k];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file()) {
                    RunOne(entry.path());
                    ++files;
                }
            }
        } else if (std::filesystem::is_regular_file(path)) {
            RunOne(path);
            ++files;
        } else {
            std::fprintf(stderr, "replay: no such file or folder: %s\n", argv[k]);
            return 2;
        }
    }
    std::fprintf(stderr, "replay: %d inputs ran without a crash\n", files);
    return 0;
}
