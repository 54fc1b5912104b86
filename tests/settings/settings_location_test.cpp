// Where the settings live on Windows; the Linux rule is tested with the
// command line (tests/app).
#include "settings/settings_location.h"
#include "support/platform.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include <shlobj.h>

namespace fs = std::filesystem;
using namespace kovrel::settings;
using kovrel::testing::TempFolder;
using kovrel::testing::writeBytes;

namespace {

// A user folder whose name no 8-bit code page holds whole.
const fs::path kUserFolder = fs::path(L"C:\\Users\\Ji\u0159\u00ed \u30b2\u30fc\u30e0\\AppData\\Roaming");

TEST(SettingsLocation, TheRuleAsATable)
{
    TempFolder folder;
    writeBytes(folder / "portable" / "kovrel.ini", "[main]\r\n");
    // Desktop entries mean nothing on Windows.
    writeBytes(folder / "share" / "applications" / (std::string(kDesktopId) + ".desktop"), "");
    fs::create_directories(folder / "bin");
    const struct {
        const char* name;
        fs::path executableFolder;
        fs::path home;
        bool writable;
        fs::path expected;
    } cases[] = {
        {"a file beside the executable wins", folder / "portable", kUserFolder, false,
         folder / "portable" / "kovrel.ini"},
        {"a folder that can be written", folder / "bin", kUserFolder, true, folder / "bin" / "kovrel.ini"},
        {"a folder that cannot be written (Program Files)", folder / "bin", kUserFolder, false,
         kUserFolder / "Kovrel" / "kovrel.ini"},
        {"no known folder", folder / "bin", fs::path(), false, folder / "bin" / "kovrel.ini"},
    };
    for (const auto& c : cases) {
        const SettingsPlaces places{c.executableFolder, "", c.home, c.writable};
        const fs::path file = settingsFileFor(places);
        EXPECT_EQ(file.native(), c.expected.native()) << c.name;
    }
}

// The executable's folder, whole, at any length.
TEST(SettingsLocation, TheExecutablesFolderIsThisProgramsFolder)
{
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    EXPECT_EQ(executableFolder().native(), fs::path(self).parent_path().native());
    EXPECT_TRUE(placesOfThisProcess().executableFolderWritable) << "the build folder can be written";
}

// Sets the user's roaming application data folder for its lifetime, as the
// registry names it.
class RoamingFolder {
public:
    explicit RoamingFolder(const fs::path& folder)
    {
        if (RegOpenKeyExW(HKEY_CURRENT_USER,
                          L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders", 0,
                          KEY_QUERY_VALUE | KEY_SET_VALUE, &key_) != ERROR_SUCCESS)
            return;
        std::wstring old(32768, L'\0');
        DWORD size = static_cast<DWORD>(old.size() * sizeof(wchar_t));
        if (RegQueryValueExW(key_, L"AppData", nullptr, &type_, reinterpret_cast<BYTE*>(old.data()), &size) ==
            ERROR_SUCCESS) {
            old_ = std::wstring(old.c_str());
            hadValue_ = true;
        }
        set_ = set(folder.native(), REG_EXPAND_SZ);
    }
    ~RoamingFolder()
    {
        if (!key_)
            return;
        if (hadValue_)
            set(old_, type_);
        else
            RegDeleteValueW(key_, L"AppData");
        RegCloseKey(key_);
    }
    RoamingFolder(const RoamingFolder&) = delete;
    RoamingFolder& operator=(const RoamingFolder&) = delete;
    bool isSet() const { return set_; }

private:
    bool set(const std::wstring& value, DWORD type)
    {
        return RegSetValueExW(key_, L"AppData", 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }

    HKEY key_ = nullptr;
    DWORD type_ = REG_EXPAND_SZ;
    std::wstring old_;
    bool hadValue_ = false;
    bool set_ = false;
};

// A program under Program Files keeps its settings in the user's roaming
// folder, named wide: a user name outside the code page reaches the file whole.
TEST(SettingsLocation, AFolderThatCannotBeWrittenUsesTheRoamingFolder)
{
    wchar_t appData[MAX_PATH] = {};
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData), S_OK);
    SettingsPlaces places = placesOfThisProcess();
    EXPECT_EQ(places.home.native(), std::wstring(appData));

    TempFolder folder;
    places.executableFolder = folder.path();
    places.executableFolderWritable = false;
    EXPECT_EQ(settingsFileFor(places).native(), (fs::path(appData) / "Kovrel" / "kovrel.ini").native());

    // Only Wine's user is changed: a test has no business with a real user's folders.
    if (!kovrel::testing::underWine())
        GTEST_SKIP() << "the roaming folder is moved only under Wine";
    const fs::path roaming = folder.path() / fs::path(L"Hry \u0159\u00ed\u0161e \u30b2\u30fc\u30e0");
    fs::create_directories(roaming);
    const RoamingFolder moved(roaming);
    ASSERT_TRUE(moved.isSet());
    places = placesOfThisProcess();
    EXPECT_EQ(places.home.native(), roaming.native());
    places.executableFolderWritable = false;
    EXPECT_EQ(settingsFileFor(places).native(), (roaming / "Kovrel" / "kovrel.ini").native());
}

}  // namespace

#endif
