#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/core/DriveType.h"
#include "platform/core/MutexOwner.h"
#include "platform/core/Sync.h"
#include "platform/win/Menu.h"
#include "platform/win/SystemMetrics.h"
#include "platform/win/WindowGeometry.h"
#include "tests/support/TempFolder.h"

namespace platform {
namespace {

std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

// Lock files live in a folder of their own for the test.
class InstanceMutex : public ::testing::Test {
protected:
    void SetUp() override { SetMutexFolder(folder.Host().c_str()); }
    void TearDown() override { SetMutexFolder(nullptr); }
    pmk::testsupport::TempFolder folder;
};

// However long the name, a second owner finds the first, and the lock file
// goes when the first gives the lock up.
TEST_F(InstanceMutex, SecondOwnerFindsTheFirstAndTheLockFileGoesWithIt) {
    const std::string base = "Pellmark DXtest-" + std::to_string(getpid()) + "-\x83G";
    std::string sjis;
    while (sjis.size() < 254) sjis += "\x83G";
    struct Case {
        const char* label;
        std::string name;
    } cases[] = {
        {"short", base},
        {"254-byte application name", "Pellmark DX" + std::string(254, 'n')},
        {"254 bytes of Shift-JIS", "Pellmark DX" + sjis},
    };
    for (const auto& c : cases) {
        const char* name = c.name.c_str();
        EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, false, name), nullptr) << c.label;  // nobody holds it yet
        HANDLE first = CreateMutexA(nullptr, true, name);
        ASSERT_NE(first, nullptr) << c.label;
        EXPECT_TRUE(HoldsMutex(first)) << c.label;
        const auto files = FilesIn(folder.Host());
        ASSERT_EQ(files.size(), 1u) << c.label;
        EXPECT_LE(files[0].size(), 255u) << c.label;
        HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, false, name);
        EXPECT_NE(seen, nullptr) << c.label;
        CloseHandle(seen);
        HANDLE second = CreateMutexA(nullptr, true, name);
        ASSERT_NE(second, nullptr) << c.label;
        EXPECT_FALSE(HoldsMutex(second)) << c.label;
        EXPECT_FALSE(ReleaseMutex(second)) << c.label;  // it never got the lock
        CloseHandle(second);
        EXPECT_TRUE(ReleaseMutex(first)) << c.label;
        EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, false, name), nullptr) << c.label;
        EXPECT_TRUE(FilesIn(folder.Host()).empty()) << c.label;
        CloseHandle(first);
    }
}

TEST_F(InstanceMutex, LongNamesThatShareALongStartStayApart) {
    const std::string start = "Pellmark DX" + std::string(200, 's');
    HANDLE a = CreateMutexA(nullptr, true, (start + "a").c_str());
    HANDLE b = CreateMutexA(nullptr, true, (start + "b").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(ReleaseMutex(b));  // b got a lock of its own
    EXPECT_EQ(FilesIn(folder.Host()).size(), 1u);
    CloseHandle(b);
    CloseHandle(a);  // an owner that closes without releasing still removes its file
    EXPECT_TRUE(FilesIn(folder.Host()).empty());
}

// The hold ends with its process, however it ends: a copy killed before it could give the lock up
// leaves its file behind, and the next start takes the lock all the same.
TEST_F(InstanceMutex, AKilledOwnersLockIsFreeAgain) {
    const std::string name = "Pellmark DXkilled-" + std::to_string(getpid());
    for (const int sig : {SIGTERM, SIGKILL}) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HANDLE held = CreateMutexA(nullptr, true, name.c_str());
            const char taken = HoldsMutex(held) ? 'y' : 'n';
            if (write(ready[1], &taken, 1) != 1) _exit(2);
            for (;;) pause();
        }
        close(ready[1]);
        char taken = 0;
        ASSERT_EQ(read(ready[0], &taken, 1), 1);
        close(ready[0]);
        EXPECT_EQ(taken, 'y') << sig;
        HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, false, name.c_str());
        EXPECT_NE(seen, nullptr) << sig << ": the owner holds it";
        if (seen) CloseHandle(seen);
        kill(child, sig);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(FilesIn(folder.Host()).size(), 1u) << sig << ": the killed owner's file stays";
        EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, false, name.c_str()), nullptr) << sig;
        HANDLE next = CreateMutexA(nullptr, true, name.c_str());
        EXPECT_TRUE(HoldsMutex(next)) << sig;
        EXPECT_EQ(MutexOwnerProcessId(next), getpid()) << sig;
        CloseHandle(next);
    }
}

TEST_F(InstanceMutex, LockThatCannotBeMadeIsNull) {
    SetMutexFolder((folder.Host() + "/missing").c_str());
    EXPECT_EQ(CreateMutexA(nullptr, true, "Pellmark DXnowhere"), nullptr);
}

// Sets an environment variable (null: unsets it) for a scope.
class EnvironmentFor {
public:
    EnvironmentFor(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentFor() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// Without a runtime folder (sudo, cron, a bare container) the locks go to a folder of the user's own
// in the shared temp folder, where anyone may plant a name before the engine comes: nothing planted
// there is followed or written through, a folder that is not the user's own is refused, and the
// refusal says who put what in the way. A lock a killed copy left behind blocks nobody.
TEST(InstanceLockFolder, WithoutARuntimeFolderLocksStayInAFolderOfTheUsersOwn) {
    const std::string name = "Pellmark DXfolder-" + std::to_string(getpid());
    std::string file = "pellmark-";
    for (unsigned char c : name) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        file += hex;
    }
    file += ".lock";
    const std::string own = "pellmark-" + std::to_string(geteuid());
    // The shared temp folder is the test's own one; the name as it lies in /tmp too.
    const std::string sharedTmpName = "/tmp/" + file;
    enum class Plant { Nothing, LinkAtTheSharedName, FolderIsALink, FolderOfAnotherUser, FolderOpenToAll,
                       LinkAtTheLockFile, LockOfAKilledCopy };
    struct Case {
        const char* label;
        Plant plant;
        const char* failure;  // null: the lock is taken
    } cases[] = {
        {"nothing planted", Plant::Nothing, nullptr},
        {"link at the lock's name in the temp folder", Plant::LinkAtTheSharedName, nullptr},
        {"the user's folder name is a link", Plant::FolderIsALink, "is a symbolic link"},
        {"the user's folder made by another user", Plant::FolderOfAnotherUser, "belongs to user"},
        {"the user's folder open to all", Plant::FolderOpenToAll, "is open to other users (mode 0777)"},
        {"link at the lock file's name", Plant::LinkAtTheLockFile, "is a symbolic link"},
        {"lock file of a killed copy", Plant::LockOfAKilledCopy, nullptr},
    };
    EnvironmentFor runtime("XDG_RUNTIME_DIR", nullptr);
    for (const auto& c : cases) {
        if (c.plant == Plant::FolderOfAnotherUser && geteuid() != 0) continue;  // needs chown
        pmk::testsupport::TempFolder tmp;
        EnvironmentFor temp("TMPDIR", tmp.Host().c_str());
        // A root-only file another user wants overwritten.
        tmp.WriteHostFile("secret", "root's own\n");
        chmod((tmp.Host() + "/secret").c_str(), 0600);
        tmp.MakeHostFolder("elsewhere");
        const std::string folder = tmp.Host() + "/" + own;
        switch (c.plant) {
        case Plant::Nothing: break;
        case Plant::LinkAtTheSharedName:
            tmp.MakeHostLink(file, tmp.Host() + "/secret");
            std::filesystem::remove(sharedTmpName);
            std::filesystem::create_symlink(tmp.Host() + "/secret", sharedTmpName);
            break;
        case Plant::FolderIsALink: tmp.MakeHostLink(own, tmp.Host() + "/elsewhere"); break;
        case Plant::FolderOfAnotherUser:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
            break;
        case Plant::FolderOpenToAll:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
            break;
        case Plant::LinkAtTheLockFile:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            tmp.MakeHostLink(own + "/" + file, tmp.Host() + "/secret");
            break;
        case Plant::LockOfAKilledCopy:
            ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
            tmp.WriteHostFile(own + "/" + file, "999999\n");
            break;
        }
        HANDLE lock = CreateMutexA(nullptr, true, name.c_str());
        std::error_code ec;
        std::filesystem::remove(sharedTmpName, ec);
        const auto secret = tmp.ReadHostFile("secret");
        EXPECT_EQ(std::string(secret.begin(), secret.end()), "root's own\n") << c.label;
        EXPECT_TRUE(std::filesystem::is_empty(tmp.Host() + "/elsewhere")) << c.label;
        if (c.failure) {
            EXPECT_EQ(lock, nullptr) << c.label;
            EXPECT_NE(std::string(MutexFailure()).find(c.failure), std::string::npos) << c.label << ": " << MutexFailure();
            EXPECT_NE(std::string(MutexFailure()).find(tmp.Host()), std::string::npos) << c.label << ": " << MutexFailure();
        } else {
            EXPECT_NE(lock, nullptr) << c.label << ": " << MutexFailure();
            EXPECT_TRUE(HoldsMutex(lock)) << c.label;
            struct stat st {};
            if (lstat(folder.c_str(), &st) != 0) {
                ADD_FAILURE() << c.label << ": the lock is not in the user's folder";
            } else {
                EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.label;
                EXPECT_EQ(st.st_mode & 0777, 0700u) << c.label;
                EXPECT_EQ(st.st_uid, geteuid()) << c.label;
                EXPECT_EQ(tmp.ReadHostFile(own + "/" + file).size(), std::to_string(getpid()).size() + 1) << c.label;
            }
            CloseHandle(lock);
        }
    }
}

TEST(DriveType, OverrideAndHostFolders) {
    SetDriveTypeOverride(DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("Z:\\"), DRIVE_CDROM);
    SetDriveTypeOverride(DRIVE_UNKNOWN);
    uint32_t root = GetDriveTypeA("Z:\\");
    EXPECT_NE(root, DRIVE_CDROM);
    EXPECT_NE(root, DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("Z:\\no-such-folder-here\\x"), DRIVE_NO_ROOT_DIR);
}

TEST(WindowGeometry, FrameAddsCaptionBorderAndMenu) {
    struct Case {
        const char* name;
        uint32_t style;
        bool menu;
        RECT expected;
    } cases[] = {
        {"popup", WS_POPUP, false, {0, 0, 640, 480}},
        {"caption and sysmenu", 0x00CA0000, false, {-3, -26, 643, 483}},
        {"with menu", 0x00CA0000, true, {-3, -46, 643, 483}},
        {"thick frame", WS_CAPTION | WS_THICKFRAME, false, {-4, -27, 644, 484}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RECT r{0, 0, 640, 480};
        AdjustWindowRectEx(&r, c.style, c.menu, 0);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
}

TEST(Menu, SystemMenuLosesItemsAndRevertRestores) {
    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "Menu Test";
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "Menu Test", "", 0x00CA0000, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HMENU sys = GetSystemMenu(w, false);
    EXPECT_TRUE(DeleteMenu(sys, SC_MOVE, MF_BYCOMMAND));
    EXPECT_TRUE(DeleteMenu(sys, SC_MAXIMIZE, MF_BYCOMMAND));
    EXPECT_FALSE(DeleteMenu(sys, SC_MOVE, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemIds(GetSystemMenu(w, false)), (std::vector<UINT>{SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_CLOSE}));
    EXPECT_EQ(GetSystemMenu(w, true), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, false)), 6);

    int module = 0;
    HMENU file = CreateMenu();
    AppendMenuA(file, MF_STRING, 40001, "Exit");
    RegisterMenuResource(&module, 101, {{0, "File", file}});
    HMENU bar = LoadMenuA(&module, 101);
    ASSERT_NE(bar, nullptr);
    HMENU again = LoadMenuA(&module, 101);
    EXPECT_NE(bar, again);  // each load is its own copy
    EXPECT_EQ(GetMenuItemCount(again), 1);
    DestroyMenu(again);
    SetMenu(w, bar);
    EXPECT_EQ(GetMenu(w), bar);
    RECT client{};
    GetClientRect(w, &client);
    EXPECT_EQ(client.bottom, 0);  // a 10-pixel frame holds no client area under caption and menu
    SetMenu(w, nullptr);
    DestroyMenu(bar);
    DestroyMenu(file);
    DestroyWindow(w);
    UnregisterClassA("Menu Test", nullptr);
}

TEST(SystemParameters, WorkAreaAndScreenSaverState) {
    DesktopConfig saved = GetDesktopConfig();
    DesktopConfig d;
    d.workArea = {0, 0, 800, 560};
    SetDesktopConfig(d);
    RECT work{};
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 800);
    PowerState p0 = GetPowerState();
    int32_t active = 0;
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_EQ(active, 1);
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_EQ(active, 0);
    uint32_t prev = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(SetThreadExecutionState(prev), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    SetPowerState(p0);
    SetDesktopConfig(saved);
}

}  // namespace
}  // namespace platform
