// Clearing a tree of 100,000 files in 1,000 folders, beside rm -rf of an
// identical tree, and clearing a WTF of 50,000 files with its copy, beside
// cp -a and rm -rf of it, measured in the same run.
#include "bench_table.h"
#include "maintenance/folder_clearing.h"
#include "maintenance/wtf_snapshots.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <unistd.h>

using namespace kovrel::bench;
namespace fs = std::filesystem;

namespace {

// Top folders (10 unless fewer are asked for), each with 99 subfolders (100
// folders a top folder), 100 files in each.
void buildTree(const fs::path& root, int tops = 10)
{
    for (int top = 0; top < tops; ++top) {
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
    const fs::path base = fs::temp_directory_path() / ("kovrel-bench-clear-" + std::to_string(::getpid()));
    const fs::path tree = base / "WDB";
    const auto rebuild = [&] {
        fs::remove_all(tree);
        buildTree(tree);
        ::sync();
    };
    const double kovrel = medianMicros(
        3, [&] { kovrel::maintenance::clearFolderContents(tree, [] { return true; }); }, rebuild);
    const std::string remove = "rm -rf '" + tree.string() + "'";
    const double rm = medianMicros(
        3,
        [&] {
            if (std::system(remove.c_str()) != 0)
                std::abort();
        },
        rebuild);

    // Clearing WTF keeps a checked copy of it first: beside cp -a of the tree
    // and rm -rf of it, which keep an unchecked one.
    const fs::path wtf = base / "WTF";
    const fs::path copies = base / "copies";
    const fs::path copied = base / "WTF copied";
    const auto rebuildWtf = [&] {
        fs::remove_all(wtf);
        fs::remove_all(copies);
        fs::remove_all(copied);
        buildTree(wtf, 5);
        ::sync();
    };
    const auto clear = [](const fs::path& folder, const kovrel::maintenance::Progress& progress) {
        return kovrel::maintenance::clearFolderContents(folder, progress);
    };
    const double kept = medianMicros(
        3,
        [&] {
            if (!kovrel::maintenance::clearKeepingSnapshot(wtf, copies, clear, [] {
                     return true;
                 }).snapshot.taken)
                std::abort();
        },
        rebuildWtf);
    const std::string copyAndRemove =
        "cp -a '" + wtf.string() + "' '" + copied.string() + "' && rm -rf '" + wtf.string() + "'";
    const double cpRm = medianMicros(
        3,
        [&] {
            if (std::system(copyAndRemove.c_str()) != 0)
                std::abort();
        },
        rebuildWtf);
    fs::remove_all(base);
    std::printf("| folder clearing | kovrel | reference | | ratio |\n");
    printTimeRow("clear 100,000 files in 1,000 folders", kovrel, "rm -rf of the same tree", rm);
    printTimeRow("clear a WTF of 50,000 files in 500 folders, keeping its copy", kept,
                 "cp -a + rm -rf of the same tree", cpRm);
}
