/*
 * Sends each entry of a folder to the Recycle Bin through the shell's file operation object, one
 * operation per entry, so that a failure is reported for that entry and the others still go. The
 * shell functions are looked up first and COM is started on the calling thread; without both, each
 * entry is reported as kept. For an entry, a sink is attached to the operation before it runs,
 * because the shell asks the sink about a deletion while it performs it. An empty reason string
 * means the entry went, and any other text is stored with the entry in the result.
 */
#include "trash.h"

#include "text/system_message.h"

#include <vector>

#include <windows.h>

#include <shobjidl.h>

namespace fs = std::filesystem;

namespace kovrel::maintenance {

namespace {

// The shell's and COM's libraries are loaded when the trash is first used,
// not at every start of the program.
struct ShellCalls {
    decltype(&CoInitializeEx) initialize = nullptr;
    decltype(&CoUninitialize) uninitialize = nullptr;
    decltype(&CoCreateInstance) create = nullptr;
    decltype(&SHCreateItemFromParsingName) itemOf = nullptr;
    // One missing function makes the whole set unusable, so callers test this before they call
    // through any of the pointers.
    bool loaded() const { return initialize && uninitialize && create && itemOf; }
};

template <typename Call> Call load(const wchar_t* library, const char* name)
{
    // The library is not freed here, so the pointer stays valid after the return. The step through
    // void* turns the general procedure pointer into the exact function type.
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(library), name)));
}

ShellCalls shellCalls()
{
    return {load<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx"),
            load<decltype(&CoUninitialize)>(L"ole32.dll", "CoUninitialize"),
            load<decltype(&CoCreateInstance)>(L"ole32.dll", "CoCreateInstance"),
            load<decltype(&SHCreateItemFromParsingName)>(L"shell32.dll", "SHCreateItemFromParsingName")};
}

constexpr CLSID kFileOperation = {
    0x3ad05575, 0x8857, 0x4850, {0x92, 0x77, 0x11, 0xb8, 0x5b, 0xdb, 0x8e, 0x09}};

// Refuses every deletion the Recycle Bin would not take (too big for it, a
// drive without one): such an item stays, and the player is asked about it.
class KeepUnrecyclable final : public IFileOperationProgressSink {
public:
    std::size_t refused = 0;

    // Answers for the two interfaces the object has, both with the same pointer, and clears the
    // pointer for any other, as COM requires.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override
    {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IFileOperationProgressSink)) {
            *object = static_cast<IFileOperationProgressSink*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Lives on the stack for one operation.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // The shell calls this before it deletes the item. Without the recycle flag the deletion would
    // be permanent, so a failure code is returned to stop it, and the count tells recycle() that
    // this was the cause.
    HRESULT STDMETHODCALLTYPE PreDeleteItem(DWORD flags, IShellItem*) override
    {
        if (flags & TSF_DELETE_RECYCLE_IF_POSSIBLE)
            return S_OK;
        ++refused;
        return HRESULT_FROM_WIN32(ERROR_CANCELLED);
    }
    // The remaining callbacks only agree: S_OK lets the operation continue.
    HRESULT STDMETHODCALLTYPE StartOperations() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FinishOperations(HRESULT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PreRenameItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostRenameItem(DWORD, IShellItem*, LPCWSTR, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostMoveItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostCopyItem(DWORD, IShellItem*, IShellItem*, LPCWSTR, HRESULT,
                                           IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostDeleteItem(DWORD, IShellItem*, HRESULT, IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PreNewItem(DWORD, IShellItem*, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostNewItem(DWORD, IShellItem*, LPCWSTR, LPCWSTR, DWORD, HRESULT,
                                          IShellItem*) override
    {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UpdateProgress(UINT, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResetTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PauseTimer() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ResumeTimer() override { return S_OK; }
};

// Accepts null, so the cleanup can run whichever step failed, and clears the caller's pointer so
// that a second call does nothing.
template <typename T> void release(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// One entry to the Recycle Bin; empty when it went, else why it stayed.
std::string recycle(const ShellCalls& calls, const fs::path& entry)
{
    // Each later step runs only if the one before succeeded, so result ends up holding the first
    // failure and control still reaches the cleanup at the end.
    IFileOperation* operation = nullptr;
    HRESULT result = calls.create(kFileOperation, nullptr, CLSCTX_ALL, IID_IFileOperation,
                                  reinterpret_cast<void**>(&operation));
    if (FAILED(result))
        return "the Recycle Bin cannot be reached: " +
               text::systemMessage(static_cast<unsigned long>(result));
    IShellItem* item = nullptr;
    KeepUnrecyclable sink;
    DWORD cookie = 0;
    std::string why;
    // No dialogs or progress window appear: what goes wrong must come back through the result, the
    // sink or the checks below. The early failure flag makes the operation stop at an error
    // instead of passing over it.
    result = operation->SetOperationFlags(FOF_ALLOWUNDO | FOFX_RECYCLEONDELETE | FOF_NOCONFIRMATION |
                                          FOF_SILENT | FOF_NOERRORUI | FOFX_EARLYFAILURE);
    if (SUCCEEDED(result))
        result = operation->Advise(&sink, &cookie);
    // The shell parses only a full path, so a relative entry is made absolute first.
    if (SUCCEEDED(result))
        result = calls.itemOf(fs::absolute(entry).c_str(), nullptr, IID_IShellItem,
                              reinterpret_cast<void**>(&item));
    // This only queues the deletion; PerformOperations carries it out and calls the sink.
    if (SUCCEEDED(result))
        result = operation->DeleteItem(item, nullptr);
    if (SUCCEEDED(result))
        result = operation->PerformOperations();
    BOOL aborted = FALSE;
    if (SUCCEEDED(result))
        operation->GetAnyOperationsAborted(&aborted);
    std::error_code ec;
    // The refusal is tested first because the sink's own cancel code may also come back as a
    // failure or an abort, and would then be shown as a system message that hides the real cause.
    if (sink.refused > 0)
        why = "the Recycle Bin cannot take it";
    else if (FAILED(result))
        why = "the Recycle Bin cannot take it: " + text::systemMessage(static_cast<unsigned long>(result));
    else if (aborted || fs::exists(fs::symlink_status(entry, ec)))
        why = "the Recycle Bin did not take it";
    // The sink is a local variable, so the operation must let go of it before this function
    // returns. A zero cookie means it was never attached.
    if (cookie != 0)
        operation->Unadvise(cookie);
    release(item);
    release(operation);
    return why;
}

}  // namespace

TrashResult moveContentsToTrash(const fs::path& folder, const Progress& progress, const TrashPlaces&)
{
    TrashResult result;
    std::error_code ec;
    // The names are gathered before anything moves, because moving entries changes the folder
    // being listed. If the listing fails part way, nothing is moved and the folder itself is
    // reported.
    std::vector<fs::path> entries;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    if (ec) {
        result.kept.fail(folder, ec.message());
        return result;
    }
    const ShellCalls calls = shellCalls();
    // The worker's own apartment, for the shell's objects.
    const bool initialized = calls.loaded() && SUCCEEDED(calls.initialize(nullptr, COINIT_APARTMENTTHREADED));
    for (const fs::path& entry : entries) {
        const std::string why = initialized ? recycle(calls, entry) : "the Recycle Bin cannot be reached";
        if (why.empty())
            ++result.moved;
        else
            result.kept.fail(entry, why);
        // Asked after the entry is counted, so a cancelled result still includes the last one
        // handled.
        if (progress && !progress()) {
            result.cancelled = true;
            break;
        }
    }
    // Balances only a successful start. It must follow the loop, since recycle() releases its
    // shell objects before it returns and they need the apartment until then.
    if (initialized)
        calls.uninitialize();
    return result;
}

}  // namespace kovrel::maintenance
