// Clearing a tree of 100,000 files in 1,000 folders, beside rm -rf of an
// identical tree, measured in the same run.
#include "bench_table.h"
#include "maintenance/folder_clearing.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

using namespace kovrel::bench;
namespace fs = std::filesystem;

namespace {

// 10 top folders, each with 99 subfolders (1,000 folders in all), 100 files in each.
void buildTree(const fs::path& root)
{
    // Sub 0 stands for the top folder itself, so 10 × 100 passes give 1,000 folders, and 100 files
    // in each give the 100,000.
    for (int top = 0; top < 10; ++top) {
        for (int sub = 0; sub < 100; ++sub) {
            const fs::path folder =
                sub == 0 ? root / ("top" + std::to_string(top))
                         : root / ("top" + std::to_string(top)) / ("sub" + std::to_string(sub));
            fs::create_directories(folder);
            for (int file = 0; file < 100; ++file) {
                const int fd = ::open((folder / ("f" + std::to_string(file) + ".wdb")).c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC, 0644);
                [[maybe_unused]] auto n = ::write(fd, "cache", 5);
                ::close(fd);
            }
        }
    }
}

}  // namespace

int main()
{
    // The process id in the name keeps two benchmarks running at once out of each other's trees.
    const fs::path base = fs::temp_directory_path() / ("kovrel-bench-clear-" + std::to_string(::getpid()));
    const fs::path tree = base / "WDB";
    // Runs before each timed run and outside its clock. Both contestants destroy the tree, so each
    // run needs a fresh one, and the sync keeps the write-back of the new files from landing in
    // the timed part.
    const auto rebuild = [&] {
        fs::remove_all(tree);
        buildTree(tree);
        ::sync();
    };
    const double kovrel = medianMicros(
        3, [&] { kovrel::maintenance::clearFolderContents(tree, [] { return true; }); }, rebuild);
    // The quotes keep a temporary path with spaces in one shell word.
    const std::string remove = "rm -rf '" + tree.string() + "'";
    const double rm = medianMicros(
        3,
        [&] {
            // A failed removal ends the benchmark, so its time never enters the table.
            if (std::system(remove.c_str()) != 0)
                std::abort();
        },
        rebuild);
    fs::remove_all(base);
    std::printf("| folder clearing | kovrel | reference | | ratio |\n");
    printTimeRow("clear 100,000 files in 1,000 folders", kovrel, "rm -rf of the same tree", rm);
}
