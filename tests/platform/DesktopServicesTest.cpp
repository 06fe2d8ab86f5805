/*
 * Checks the desktop-side services of the platform layer on the headless backend: named mutexes
 * kept as lock files, drive types, window frames, menus and system parameters. Much of what is
 * tested is process-wide state, so a test that changes the mutex folder, an environment variable,
 * the drive type or the desktop settings puts it back before the next one runs. The mutex tests
 * come in two groups. One names the lock folder outright through a fixture, and the other leaves
 * it unnamed and lets CreateMutexA search the places that the environment offers.
 */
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

// Gives bare file names without their folder, in whatever order the file system lists them. A
// folder that cannot be opened throws, which fails the test that asked.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
}

// Lock files live in a folder of their own for the test.
class InstanceMutex : public ::testing::Test {
protected:
    // The fixture's folder is built before SetUp and destroyed after TearDown, so it exists for as
    // long as the setting names it.
    void SetUp() override { SetMutexFolder(folder.Host().c_str()); }
    // Null takes the named folder away again; InstanceLockFolder relies on that, since it tests
    // the search made when no folder is set.
    void TearDown() override { SetMutexFolder(nullptr); }
    pmk::testsupport::TempFolder folder;
};

// However long the name, a second owner finds the first, and the lock file
// goes when the first gives the lock up.
TEST_F(InstanceMutex, SecondOwnerFindsTheFirstAndTheLockFileGoesWithIt) {
    // The process id keeps two runs of the tests at the same time from meeting on one name. The
    // last two bytes, 0x83 and 'G', are one Shift-JIS character whose second byte is an ASCII
    // letter.
    const std::string base = "Pellmark DXtest-" + std::to_string(getpid()) + "-\x83G";
    // Grows by two bytes a turn, so it ends at exactly 254 bytes after 127 turns and does not cut
    // a character in half.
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
        // A true second argument asks for the hold at once, and HoldsMutex below tells whether it
        // was given.
        HANDLE first = CreateMutexA(nullptr, true, name);
        ASSERT_NE(first, nullptr) << c.label;
        EXPECT_TRUE(HoldsMutex(first)) << c.label;
        const auto files = FilesIn(folder.Host());
        ASSERT_EQ(files.size(), 1u) << c.label;
        // 255 bytes is the usual limit for one file name on Linux. The long names here have 11 +
        // 254 = 265 bytes, more than that even before any encoding, so the lock file cannot simply
        // carry the name in full.
        EXPECT_LE(files[0].size(), 255u) << c.label;
        HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, false, name);
        EXPECT_NE(seen, nullptr) << c.label;
        CloseHandle(seen);
        // A second creator still gets a handle when the name is taken, so a non-null result does
        // not mean that the lock was won; HoldsMutex has to be asked.
        HANDLE second = CreateMutexA(nullptr, true, name);
        ASSERT_NE(second, nullptr) << c.label;
        EXPECT_FALSE(HoldsMutex(second)) << c.label;
        EXPECT_FALSE(ReleaseMutex(second)) << c.label;  // it never got the lock
        CloseHandle(second);
        EXPECT_TRUE(ReleaseMutex(first)) << c.label;
        // The first handle is still open here. A name is found by its hold and not by an open
        // handle, so giving the lock up is enough to hide it.
        EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, false, name), nullptr) << c.label;
        EXPECT_TRUE(FilesIn(folder.Host()).empty()) << c.label;
        CloseHandle(first);
    }
}

// Both names are 212 bytes long and differ in the last byte alone. If long names were shortened by
// cutting off the end, both would come out as one file, and b would find a's lock.
TEST_F(InstanceMutex, LongNamesThatShareALongStartStayApart) {
    const std::string start = "Pellmark DX" + std::string(200, 's');
    HANDLE a = CreateMutexA(nullptr, true, (start + "a").c_str());
    HANDLE b = CreateMutexA(nullptr, true, (start + "b").c_str());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(ReleaseMutex(b));  // b got a lock of its own
    // The one file left is a's: releasing b must not remove the lock file of another name.
    EXPECT_EQ(FilesIn(folder.Host()).size(), 1u);
    CloseHandle(b);
    CloseHandle(a);  // an owner that closes without releasing still removes its file
    EXPECT_TRUE(FilesIn(folder.Host()).empty());
}

// The hold ends with its process, however it ends: a copy killed before it could give the lock up
// leaves its file behind, and the next start takes the lock all the same.
TEST_F(InstanceMutex, AKilledOwnersLockIsFreeAgain) {
    const std::string name = "Pellmark DXkilled-" + std::to_string(getpid());
    // SIGKILL cannot be caught, so no clean-up code of the owner can run; SIGTERM stands for the
    // ordinary request to end.
    for (const int sig : {SIGTERM, SIGKILL}) {
        // The pipe makes the parent wait until the child has tried to take the lock; without it
        // the checks below could run before the lock exists.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child must not leave this block, or it would carry on with the test program as a
        // second copy of it. It ends by _exit or by the signal.
        if (child == 0) {
            HANDLE held = CreateMutexA(nullptr, true, name.c_str());
            const char taken = HoldsMutex(held) ? 'y' : 'n';
            // _exit skips the destructors and exit handlers that the child inherited through fork,
            // so it does not clean up what still belongs to the parent.
            if (write(ready[1], &taken, 1) != 1) _exit(2);
            // pause returns when a signal handler has run, hence the loop.
            for (;;) pause();
        }
        // With the parent's write end closed, a child that dies before writing makes the read
        // return 0 instead of blocking for good.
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
        // Waits until the child has really ended; kill only sends the signal, and until the
        // process is gone its hold may still stand.
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(FilesIn(folder.Host()).size(), 1u) << sig << ": the killed owner's file stays";
        // The file is there but nobody is found, so a lock file by itself does not count as a
        // hold.
        EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, false, name.c_str()), nullptr) << sig;
        HANDLE next = CreateMutexA(nullptr, true, name.c_str());
        EXPECT_TRUE(HoldsMutex(next)) << sig;
        // The new owner's id has to replace the one that the killed child left in the file.
        EXPECT_EQ(MutexOwnerProcessId(next), getpid()) << sig;
        // Closing also removes the file, so the round with the next signal starts from an empty
        // folder.
        CloseHandle(next);
    }
}

// A named folder that does not exist is neither created nor replaced by another place. The result
// is null, unlike the handle without a hold that a second owner gets.
TEST_F(InstanceMutex, LockThatCannotBeMadeIsNull) {
    SetMutexFolder((folder.Host() + "/missing").c_str());
    EXPECT_EQ(CreateMutexA(nullptr, true, "Pellmark DXnowhere"), nullptr);
}

// Sets an environment variable (null: unsets it) for a scope.
class EnvironmentFor {
public:
    // The old value is copied before the change, because setenv and unsetenv may invalidate the
    // pointer that getenv returned.
    EnvironmentFor(const char* name, const char* value) : name_(name) {
        const char* old = std::getenv(name);
        had_ = old != nullptr;
        if (old) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~EnvironmentFor() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    // Kept as a pointer and not copied, so the name must outlive the object; the callers pass
    // string literals.
    const char* name_;
    // Tells a variable that was set to an empty string from one that was not set, which an empty
    // old_ alone could not.
    bool had_ = false;
    std::string old_;
};

// Where the locks go when nothing tells the engine: the runtime folder only when it is the user's
// own, else a folder of the user's own in the user's cache, where no other user can plant a name,
// and only without that one in the temp folder that every user shares. Nothing planted is followed
// or written through, and a start that finds no place says what stood in the way at each.
TEST(InstanceLockFolder, LocksGoWhereNoOtherUserCanPlantAName) {
    const std::string name = "Pellmark DXfolder-" + std::to_string(getpid());
    // Builds the expected file name: a prefix, two hex digits for each byte of the mutex name, and
    // a suffix. "Pe" becomes "5065", so the file starts with pellmark-5065.
    std::string file = "pellmark-";
    for (unsigned char c : name) {
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", c);
        file += hex;
    }
    file += ".lock";
    // The folder in the shared temp folder carries the user's id, so that two users do not meet on
    // one name there.
    const std::string own = "pellmark-" + std::to_string(geteuid());
    // The name as it lies in the real /tmp too.
    const std::string sharedTmpName = "/tmp/" + file;
    enum class Runtime { Unset, Usable, Missing, AFile, OpenToAll };
    enum class Plant { Nothing, FileAtTheTempName, FolderOpenToAllAtTheTempName, LinkAtTheTempName,
                       LinkAtTheSharedLockName, CacheFolderIsALink, CacheFolderOpenToAll, CacheAndTempPlanted,
                       CacheFolderOfAnotherUser, LinkAtTheLockFile, SecondNameOfTheLockFile, LockOfAKilledCopy };
    // The values index the folders array below, so their order must match it.
    enum class Where { Runtime, Cache, HomeCache, Temp };
    struct Case {
        const char* label;
        Runtime runtime;
        Plant plant;
        Where where;          // where the lock is taken
        const char* failure;  // else: null when the lock is taken
        // Unsets XDG_CACHE_HOME for the case, which makes the search fall back to .cache in the
        // home folder.
        bool withoutCacheVariable = false;
    } cases[] = {
        {"no runtime folder, nothing planted", Runtime::Unset, Plant::Nothing, Where::Cache, nullptr},
        {"a file at the temp folder's name", Runtime::Unset, Plant::FileAtTheTempName, Where::Cache, nullptr},
        {"a folder open to all at the temp folder's name", Runtime::Unset, Plant::FolderOpenToAllAtTheTempName,
         Where::Cache, nullptr},
        {"a link at the temp folder's name", Runtime::Unset, Plant::LinkAtTheTempName, Where::Cache, nullptr},
        {"a link at the lock's name in /tmp", Runtime::Unset, Plant::LinkAtTheSharedLockName, Where::Cache, nullptr},
        {"the runtime folder is missing", Runtime::Missing, Plant::Nothing, Where::Cache, nullptr},
        {"the runtime folder is a file", Runtime::AFile, Plant::Nothing, Where::Cache, nullptr},
        {"the runtime folder is open to all", Runtime::OpenToAll, Plant::Nothing, Where::Cache, nullptr},
        {"a usable runtime folder", Runtime::Usable, Plant::FileAtTheTempName, Where::Runtime, nullptr},
        {"the cache from the home folder", Runtime::Unset, Plant::Nothing, Where::HomeCache, nullptr, true},
        {"the cache's lock folder is a link", Runtime::Unset, Plant::CacheFolderIsALink, Where::Temp, nullptr},
        {"the cache's lock folder is open to all", Runtime::Unset, Plant::CacheFolderOpenToAll, Where::Temp, nullptr},
        {"the cache of another user", Runtime::Unset, Plant::CacheFolderOfAnotherUser, Where::Temp, nullptr},
        {"no place left", Runtime::Missing, Plant::CacheAndTempPlanted, Where::Cache,
         "is not a folder, put there by user"},
        {"a link at the lock file's name", Runtime::Unset, Plant::LinkAtTheLockFile, Where::Cache,
         "is a symbolic link"},
        {"a second name of the lock file", Runtime::Unset, Plant::SecondNameOfTheLockFile, Where::Cache, "has 2 links"},
        {"lock file of a killed copy", Runtime::Unset, Plant::LockOfAKilledCopy, Where::Cache, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.plant == Plant::CacheFolderOfAnotherUser && geteuid() != 0) continue;  // needs chown
        // Each case gets a fresh tree. The environment guards are declared later and so destroyed
        // first, which restores the variables before the folder they point into goes away.
        pmk::testsupport::TempFolder tmp;
        tmp.MakeHostFolder("temp");
        tmp.MakeHostFolder("home");
        tmp.MakeHostFolder("run");
        // Set outright, because the mode of a newly made folder depends on the umask, and the
        // runtime folder must count as the user's own here.
        chmod((tmp.Host() + "/run").c_str(), 0700);
        // The target of the planted file links. Its contents are compared after each case, which
        // shows whether anything was written through a link.
        tmp.WriteHostFile("secret", "root's own\n");
        chmod((tmp.Host() + "/secret").c_str(), 0600);
        // The target of the planted folder links; a lock file turning up in here would mean that a
        // link was followed.
        tmp.MakeHostFolder("elsewhere");
        const std::string cacheRoot = c.withoutCacheVariable ? tmp.Host() + "/home/.cache" : tmp.Host() + "/cache";
        // Cache and HomeCache have the same entry because cacheRoot already differs between them.
        const std::string folders[] = {tmp.Host() + "/run", cacheRoot + "/pellmark", cacheRoot + "/pellmark",
                                       tmp.Host() + "/temp/" + own};
        const std::string& folder = folders[static_cast<int>(c.where)];
        std::string runtime;
        switch (c.runtime) {
        case Runtime::Unset: break;
        case Runtime::Usable: runtime = tmp.Host() + "/run"; break;
        case Runtime::Missing: runtime = tmp.Host() + "/gone"; break;
        case Runtime::AFile:
            runtime = tmp.Host() + "/secret";
            break;
        case Runtime::OpenToAll:
            runtime = tmp.Host() + "/run";
            chmod(runtime.c_str(), 0777);
            break;
        }
        EnvironmentFor runtimeVariable("XDG_RUNTIME_DIR", runtime.empty() ? nullptr : runtime.c_str());
        EnvironmentFor temp("TMPDIR", (tmp.Host() + "/temp").c_str());
        EnvironmentFor home("HOME", (tmp.Host() + "/home").c_str());
        EnvironmentFor cache("XDG_CACHE_HOME", c.withoutCacheVariable ? nullptr : cacheRoot.c_str());
        const std::string tempName = "temp/" + own;
        // Prepares a lock folder that passes the engine's checks, so that in the cases using it
        // the lock file alone decides the outcome.
        const auto lockFolderOfOurOwn = [&tmp] {
            tmp.MakeHostFolder("cache/pellmark");
            chmod((tmp.Host() + "/cache/pellmark").c_str(), 0700);
        };
        switch (c.plant) {
        case Plant::Nothing: break;
        case Plant::FileAtTheTempName: tmp.WriteHostFile(tempName, "planted\n"); break;
        case Plant::FolderOpenToAllAtTheTempName:
            tmp.MakeHostFolder(tempName);
            chmod((tmp.Host() + "/" + tempName).c_str(), 0777);
            break;
        case Plant::LinkAtTheTempName: tmp.MakeHostLink(tempName, tmp.Host() + "/elsewhere"); break;
        case Plant::LinkAtTheSharedLockName:
            // This name lies in the real /tmp, outside the case's tree, so a leftover from an
            // earlier run is removed first and the link is deleted by hand below.
            std::filesystem::remove(sharedTmpName);
            std::filesystem::create_symlink(tmp.Host() + "/secret", sharedTmpName);
            break;
        case Plant::CacheFolderIsALink:
            tmp.MakeHostFolder("cache");
            tmp.MakeHostLink("cache/pellmark", tmp.Host() + "/elsewhere");
            break;
        case Plant::CacheFolderOpenToAll:
            tmp.MakeHostFolder("cache/pellmark");
            chmod((tmp.Host() + "/cache/pellmark").c_str(), 0777);
            break;
        case Plant::CacheFolderOfAnotherUser:
            tmp.MakeHostFolder("cache");
            // It is the cache root that changes owner; the lock folder inside it does not exist
            // yet.
            ASSERT_EQ(chown(cacheRoot.c_str(), 65534, 65534), 0);
            break;
        case Plant::CacheAndTempPlanted:
            tmp.MakeHostFolder("cache");
            // A plain file stands where a folder is needed, in the cache and in the temp folder
            // alike. With the runtime folder missing too, no place remains.
            tmp.WriteHostFile("cache/pellmark", "planted\n");
            tmp.WriteHostFile(tempName, "planted\n");
            break;
        case Plant::LinkAtTheLockFile:
            lockFolderOfOurOwn();
            tmp.MakeHostLink("cache/pellmark/" + file, tmp.Host() + "/secret");
            break;
        case Plant::SecondNameOfTheLockFile:
            lockFolderOfOurOwn();
            tmp.WriteHostFile("cache/pellmark/" + file, "");
            // A hard link leaves a regular file of the right owner, so nothing but its link count
            // of 2 gives the second name away.
            ASSERT_EQ(link((cacheRoot + "/pellmark/" + file).c_str(), (tmp.Host() + "/elsewhere/lock").c_str()), 0);
            break;
        case Plant::LockOfAKilledCopy:
            lockFolderOfOurOwn();
            // A leftover file with an old id in it and no process holding it: it must be taken
            // over, and its contents replaced by our own id.
            tmp.WriteHostFile("cache/pellmark/" + file, "999999\n");
            break;
        }
        HANDLE lock = CreateMutexA(nullptr, true, name.c_str());
        const std::string failure = MutexFailure();
        std::error_code ec;
        // Done before the checks, so that none of them can leave the test with the link still in
        // /tmp.
        std::filesystem::remove(sharedTmpName, ec);
        const auto secret = tmp.ReadHostFile("secret");
        EXPECT_EQ(std::string(secret.begin(), secret.end()), "root's own\n");
        // The case with the second name puts a file in there itself and is checked further down.
        if (c.plant != Plant::SecondNameOfTheLockFile) EXPECT_TRUE(std::filesystem::is_empty(tmp.Host() + "/elsewhere"));
        if (c.failure) {
            EXPECT_EQ(lock, nullptr);
            EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
            EXPECT_NE(failure.find(tmp.Host()), std::string::npos) << failure;
            if (c.plant == Plant::CacheAndTempPlanted) {
                // Each place tried is named, the runtime folder first.
                EXPECT_NE(failure.find(tmp.Host() + "/gone"), std::string::npos) << failure;
                EXPECT_NE(failure.find(cacheRoot + "/pellmark"), std::string::npos) << failure;
                EXPECT_NE(failure.find(tmp.Host() + "/temp/" + own), std::string::npos) << failure;
            }
            if (c.plant == Plant::SecondNameOfTheLockFile) {
                const auto left = tmp.ReadHostFile("elsewhere/lock");
                EXPECT_TRUE(left.empty()) << "nothing was written through the second name";
            }
            if (lock) CloseHandle(lock);
            continue;
        }
        EXPECT_NE(lock, nullptr) << failure;
        EXPECT_TRUE(HoldsMutex(lock));
        struct stat st {};
        // lstat and not stat, so that a link at the name would be seen as a link and not as its
        // target.
        if (lstat((folder + "/" + file).c_str(), &st) != 0) {
            ADD_FAILURE() << "the lock is not in " << folder;
        } else {
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_uid, geteuid());
            // The runtime folder was made by the test itself. A lock folder in the cache or temp
            // folder must be a real folder open to its owner alone.
            if (c.where != Where::Runtime) {
                ASSERT_EQ(lstat(folder.c_str(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                EXPECT_EQ(st.st_mode & 0777, 0700u);
            }
            // ReadHostFile takes a path inside the temporary folder, so the host part and the
            // slash after it are cut off.
            const auto pid = tmp.ReadHostFile(folder.substr(tmp.Host().size() + 1) + "/" + file);
            EXPECT_EQ(std::string(pid.begin(), pid.end()), std::to_string(getpid()) + "\n");
        }
        if (lock) CloseHandle(lock);
    }
}

TEST(DriveType, OverrideAndHostFolders) {
    SetDriveTypeOverride(DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("Z:\\"), DRIVE_CDROM);
    // DRIVE_UNKNOWN takes the override away, and the answers then come from the host's folders. It
    // also keeps the override from reaching later tests.
    SetDriveTypeOverride(DRIVE_UNKNOWN);
    uint32_t root = GetDriveTypeA("Z:\\");
    EXPECT_NE(root, DRIVE_CDROM);
    EXPECT_NE(root, DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("Z:\\no-such-folder-here\\x"), DRIVE_NO_ROOT_DIR);
}

// Works from a client area of 640 by 480 at the origin. The plain frame is 3 wide with 23 more on
// top for the caption (-26), a menu adds 20 (-46), and the thick frame is 4 wide (-27 on top).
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
    // The item is already gone, so deleting it again fails and changes nothing.
    EXPECT_FALSE(DeleteMenu(sys, SC_MOVE, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemIds(GetSystemMenu(w, false)), (std::vector<UINT>{SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_CLOSE}));
    // Reverting returns null instead of a menu; the next call without it gives a full one, with
    // the four items left above and the two deleted ones.
    EXPECT_EQ(GetSystemMenu(w, true), nullptr);
    EXPECT_EQ(GetMenuItemCount(GetSystemMenu(w, false)), 6);

    // Only the address matters: it serves as a module handle that nothing else uses.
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
    // Taken off the window first, so that the window no longer refers to the menu when the menu is
    // destroyed.
    SetMenu(w, nullptr);
    DestroyMenu(bar);
    DestroyMenu(file);
    DestroyWindow(w);
    UnregisterClassA("Menu Test", nullptr);
}

TEST(SystemParameters, WorkAreaAndScreenSaverState) {
    // Desktop and power settings are shared by the process, so both are saved here and put back at
    // the end.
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
    // The new state goes in the second argument, 0 for off; the pointer is not used when setting.
    SystemParametersInfoA(SPI_SETSCREENSAVEACTIVE, 0, nullptr, 0);
    SystemParametersInfoA(SPI_GETSCREENSAVEACTIVE, 0, &active, 0);
    EXPECT_EQ(active, 0);
    // Each call returns the flags that were in force before it, so putting the old ones back also
    // reads out those set here.
    uint32_t prev = SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    EXPECT_EQ(SetThreadExecutionState(prev), ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    SetPowerState(p0);
    SetDesktopConfig(saved);
}

}  // namespace
}  // namespace platform
