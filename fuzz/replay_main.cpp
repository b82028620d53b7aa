// Replays a fuzz target's corpus as an ordinary program: every file named, or in a folder named.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Hands each input to the linked fuzz target in one process, one call per file, and counts the
// calls for the exit code.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

int replay(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An empty file gives size 0, and data() may then be null.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    LLVMFuzzerTestOneInput(copy.data(), copy.size());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            // Not recursive: subfolders are skipped.
            for (const auto& entry : std::filesystem::directory_iterator(p))
                if (entry.is_regular_file()) count += replay(entry.path());
        } else {
            count += replay(p);
        }
    }
    std::printf("replayed %d inputs\n", count);
    // With no arguments or only empty folders the count stays 0 and the exit code is 1.
    return count > 0 ? 0 : 1;
}
