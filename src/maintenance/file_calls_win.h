// What the Windows file calls of the clearing and the copy share: a path in
// the form they take at any depth, and a handle that closes itself.
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include <windows.h>

namespace kovrel::maintenance::detail {

// A path as the Windows file calls take it at any depth: its "\\?\" form.
std::wstring longPath(const std::filesystem::path& path);

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept
    {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~Handle() { close(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void close()
    {
        if (valid())
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace kovrel::maintenance::detail
