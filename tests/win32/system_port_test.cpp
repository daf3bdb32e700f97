/*
 * Checks Win32System against the live system: child processes, registry keys, environment
 * variables and the shell. The tests mostly set up state with plain Windows calls or other
 * programs and read it back through the port, comparing UTF-8 results with the wide text that was
 * written. doctest runs a test case again from its top for each SUBCASE, so the scratch objects
 * declared before the subcases start afresh each time and clean up after each one.
 */
#include "platform/win32/win32_system.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_window_port.h"
#include "support/child_process.h"

#include <doctest.h>

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <string>

using namespace korvane::platform;
using korvane::platform::win32::to_utf8;
using korvane::platform::win32::to_wide;
using korvane::test::ChildProcess;
using korvane::test::wait_until;

namespace {

// Goes through wide text because towlower works on single wide characters, not on UTF-8 bytes.
// Windows ignores case in file names, so names and paths are compared in this form.
std::string lower(const std::string& text)
{
    std::wstring wide = to_wide(text);
    std::transform(wide.begin(), wide.end(), wide.begin(),
                   [](wchar_t c) { return wchar_t(std::towlower(c)); });
    return to_utf8(wide);
}

// A process id that no process has: process ids are multiples of four.
constexpr ProcessId NO_SUCH_PROCESS = 0x7ffffff1;

bool running_on_wine()
{
    // Wine exports this function from its ntdll and Windows does not. Every process has ntdll
    // loaded, so the module handle is there without loading anything.
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

struct RegistryKey {
    HKEY root;
    std::wstring path;
};

// Where a test registers a file type. Windows reads HKEY_CLASSES_ROOT as the user's classes over
// the machine's; Wine reads only the machine's, which its throw-away prefix lets anyone write.
RegistryKey classes_key(const std::wstring& name)
{
    if (running_on_wine())
        return {HKEY_LOCAL_MACHINE, L"Software\\Classes\\" + name};
    return {HKEY_CURRENT_USER, L"Software\\Classes\\" + name};
}

RegistryKey user_key(const std::wstring& path)
{
    return {HKEY_CURRENT_USER, path};
}

// Registry keys that a test writes, removed again when it is done.
class ScratchKeys {
public:
    // Removes the keys before the test as well, since a run that was ended early never reached its
    // destructor and its old values would be read as new ones.
    ScratchKeys(std::initializer_list<RegistryKey> keys)
        : keys_(keys)
    {
        remove();
    }
    ~ScratchKeys() { remove(); }

private:
    void remove()
    {
        // Deletes each key with everything below it. A key that was never written only gives an
        // error code, which is ignored, so a subcase need not write every key in the list.
        for (const RegistryKey& key : keys_)
            RegDeleteTreeW(key.root, key.path.c_str());
    }

    std::vector<RegistryKey> keys_;
};

HKEY create_key(const RegistryKey& key)
{
    HKEY handle = nullptr;
    // Opens the key or creates it along with any missing parents. A failure ends the test here, so
    // callers do not go on with a null handle; they close the handle they get.
    REQUIRE(RegCreateKeyExW(key.root, key.path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                            &handle, nullptr) == ERROR_SUCCESS);
    return handle;
}

void write_value(const RegistryKey& key, const std::wstring& name, DWORD type,
                 const std::wstring& text)
{
    HKEY handle = create_key(key);
    // The registry wants the size in bytes with the terminating null counted: the 14 characters of
    // Korvane.KvTest give (14 + 1) * 2 = 30.
    const auto bytes = DWORD((text.size() + 1) * sizeof(wchar_t));
    CHECK(RegSetValueExW(handle, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                         bytes) == ERROR_SUCCESS);
    RegCloseKey(handle);
}

// Stores a REG_DWORD, which the tests need as a value that exists but is not a string.
void write_number(const RegistryKey& key, const std::wstring& name, DWORD number)
{
    HKEY handle = create_key(key);
    CHECK(RegSetValueExW(handle, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                         sizeof(number)) == ERROR_SUCCESS);
    RegCloseKey(handle);
}

// A directory of the test's own, removed with everything in it.
class ScratchDirectory {
public:
    // The process id in the name keeps two test runs at the same time out of each other's
    // directory.
    ScratchDirectory()
        : path_(std::filesystem::temp_directory_path() /
                ("korvane-win32-tests-" + std::to_string(GetCurrentProcessId())))
    {
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory()
    {
        // The overload with an error code does not throw for a file that cannot be removed, as one
        // still in use; an exception leaving a destructor would end the whole test program.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::wstring FILE_EXTS =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.kvtest";
const std::wstring HTTP_CHOICE =
    L"Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice";

} // namespace

TEST_SUITE("Win32 system port")
{
    TEST_CASE("a started program is listed with its name, path, parent and session")
    {
        ChildProcess helper(korvane::test::helper_path(), {});
        Win32System system;
        const std::string own_session = system.desktop_session().session;
        CHECK_FALSE(own_session.empty());
        CHECK(system.desktop_session().display.empty());
        CHECK(system.own_process_id() == ProcessId(GetCurrentProcessId()));

        const std::vector<ProcessInfo> all = system.processes();
        const auto listed = std::find_if(all.begin(), all.end(), [&](const ProcessInfo& process) {
            return process.pid == ProcessId(helper.pid());
        });
        REQUIRE(listed != all.end());
        CHECK(lower(listed->name) == "win32_test_helper.exe");
        CHECK(lower(listed->path) == lower(to_utf8(korvane::test::helper_path())));
        CHECK(listed->parent == ProcessId(GetCurrentProcessId()));
        CHECK(listed->session == own_session);
        CHECK_FALSE(listed->display.has_value());
        // Process id 0 stands for the system's idle process, which the listing is expected to
        // leave out.
        CHECK(std::none_of(all.begin(), all.end(),
                           [](const ProcessInfo& process) { return process.pid == 0; }));

        // Reading one process by its id must agree with its entry in the listing.
        const std::optional<ProcessInfo> one = system.process(helper.pid());
        REQUIRE(one.has_value());
        CHECK(one->name == listed->name);
        CHECK(one->path == listed->path);
        CHECK(one->parent == listed->parent);
        CHECK_FALSE(system.process(NO_SUCH_PROCESS).has_value());
    }

    TEST_CASE("ending a process")
    {
        ChildProcess helper(korvane::test::helper_path(), {});
        Win32System system;
        REQUIRE(system.process_exists(helper.pid()));

        CHECK(system.terminate_process(helper.pid()) == Termination::Ended);
        // The test still holds a handle to the ended process: it can be opened, and is gone.
        CHECK(wait_until([&] { return !system.process_exists(helper.pid()); }));
        CHECK(system.terminate_process(helper.pid()) == Termination::Gone);

        CHECK_FALSE(system.process_exists(NO_SUCH_PROCESS));
        CHECK_FALSE(system.process_exists(0));
        CHECK(system.terminate_process(NO_SUCH_PROCESS) == Termination::Gone);
        // Wine has no protected processes: its "System" stand-in may be opened and ended.
        if (!running_on_wine())
            CHECK(system.terminate_process(4) == Termination::AccessDenied);
    }

    TEST_CASE("registry strings that find a file's default application")
    {
        // Deleting a key takes its subkeys along, so FILE_EXTS covers the UserChoice below it and
        // Korvane.KvTest covers its shell\open\command.
        ScratchKeys keys{user_key(FILE_EXTS), user_key(HTTP_CHOICE), classes_key(L".kvtest"),
                         classes_key(L"Korvane.KvTest")};
        Win32System system;

        SUBCASE("the user's choice of program for an extension")
        {
            write_value(user_key(FILE_EXTS + L"\\UserChoice"), L"ProgId", REG_SZ,
                        L"Korvane.KvTest");
            CHECK(system.read_registry_string(RegistryRoot::CurrentUser,
                                              to_utf8(FILE_EXTS) + "\\UserChoice",
                                              "ProgId") == "Korvane.KvTest");
        }

        SUBCASE("the classes root's default values, an expandable one as written")
        {
            write_value(classes_key(L".kvtest"), L"", REG_SZ, L"Korvane.KvTest");
            const std::wstring command = L"\"%KORVANE_TEST_DIR%\\Kv Player.exe\" \"%1\"";
            write_value(classes_key(L"Korvane.KvTest\\shell\\open\\command"), L"", REG_EXPAND_SZ,
                        command);
            // An empty value name reads the key's default value, where a file type keeps its
            // program id and its command.
            CHECK(system.read_registry_string(RegistryRoot::ClassesRoot, ".kvtest", "") ==
                  "Korvane.KvTest");
            // The reference to KORVANE_TEST_DIR must come back unexpanded; expanding is the
            // separate step of expand_environment.
            CHECK(system.read_registry_string(RegistryRoot::ClassesRoot,
                                              "Korvane.KvTest\\shell\\open\\command",
                                              "") == to_utf8(command));
        }

        SUBCASE("the web browser the user chose, written by reg.exe")
        {
            // A separate program writes the value here, which also tests the quoting of
            // command_line. With /f reg.exe overwrites without a question, which could otherwise
            // hold up run until its 30 seconds are over.
            CHECK(korvane::test::run(L"reg.exe", {L"add", L"HKCU\\" + HTTP_CHOICE, L"/v", L"ProgId",
                                                  L"/t", L"REG_SZ", L"/d",
                                                  L"FirefoxURL-308046B0AF4A39CB", L"/f"}) == 0);
            // A value with spaces, quotes and a trailing backslash reaches reg.exe unchanged.
            const std::wstring awkward = L"say \"hi\" to C:\\Kv Dir\\";
            // Without /t reg.exe writes a REG_SZ value.
            CHECK(korvane::test::run(L"reg.exe", {L"add", L"HKCU\\" + HTTP_CHOICE, L"/v",
                                                  L"Kv Awkward", L"/d", awkward, L"/f"}) == 0);
            CHECK(system.read_registry_string(RegistryRoot::CurrentUser, to_utf8(HTTP_CHOICE),
                                              "ProgId") == "FirefoxURL-308046B0AF4A39CB");
            CHECK(system.read_registry_string(RegistryRoot::CurrentUser, to_utf8(HTTP_CHOICE),
                                              "Kv Awkward") == to_utf8(awkward));
        }

        SUBCASE("what is not a readable string is none")
        {
            write_number(user_key(FILE_EXTS), L"Number", 7);
            // 300 characters are more than MAX_PATH (260), so a value cut off at a buffer of that
            // size fails the comparison.
            write_value(user_key(FILE_EXTS), L"Long", REG_SZ, std::wstring(300, L'k'));
            CHECK(system.read_registry_string(RegistryRoot::CurrentUser, to_utf8(FILE_EXTS),
                                              "Long") == std::string(300, 'k'));
            // A value of another type, a missing value and a missing key all read as none, not as
            // an empty string or an exception.
            CHECK_FALSE(system.read_registry_string(RegistryRoot::CurrentUser, to_utf8(FILE_EXTS),
                                                    "Number"));
            CHECK_FALSE(system.read_registry_string(RegistryRoot::CurrentUser, to_utf8(FILE_EXTS),
                                                    "Missing"));
            CHECK_FALSE(system.read_registry_string(RegistryRoot::CurrentUser,
                                                    "Software\\Korvane No Such Key", ""));
        }

        SUBCASE("the machine's keys")
        {
            const std::optional<std::string> root = system.read_registry_string(
                RegistryRoot::LocalMachine, "Software\\Microsoft\\Windows NT\\CurrentVersion",
                "SystemRoot");
            REQUIRE(root.has_value());
            // The registry and the environment may spell the Windows directory in different case,
            // so both sides are lowered.
            CHECK(lower(*root) == lower(system.expand_environment("%SystemRoot%")));
        }
    }

    TEST_CASE("environment references are expanded")
    {
        SetEnvironmentVariableW(L"KORVANE_TEST_DIR", L"C:\\Pr\u00f6gram Files\\Kv");
        // The 21 characters of "[%KORVANE_TEST_LONG%]" grow to 602, so the result's length cannot
        // be judged from the input's.
        SetEnvironmentVariableW(L"KORVANE_TEST_LONG", std::wstring(600, L'x').c_str());
        Win32System system;
        const struct {
            std::string text;
            std::string expanded;
        } cases[] = {
            {"%KORVANE_TEST_DIR%\\kv.exe", "C:\\Pr\xc3\xb6gram Files\\Kv\\kv.exe"},
            {"%KORVANE_TEST_UNSET%\\kv.exe", "%KORVANE_TEST_UNSET%\\kv.exe"},
            {"[%KORVANE_TEST_LONG%]", "[" + std::string(600, 'x') + "]"},
            {"no references", "no references"},
            {"", ""},
        };
        // A reference to an unset variable stays as written, percent signs included, and an empty
        // text stays empty.
        for (const auto& c : cases) {
            CAPTURE(c.text);
            CHECK(system.expand_environment(c.text) == c.expanded);
        }
        // A null value removes the variable from this process, so later tests and the children
        // they start do not inherit it.
        SetEnvironmentVariableW(L"KORVANE_TEST_DIR", nullptr);
        SetEnvironmentVariableW(L"KORVANE_TEST_LONG", nullptr);
    }

    TEST_CASE("the shell opens a file with the program registered for it")
    {
        ScratchKeys keys{classes_key(L".kvopen"), classes_key(L"Korvane.KvOpen")};
        ScratchDirectory directory;
        Win32System system;

        SUBCASE("a file that is not there fails with the system's text")
        {
            const std::optional<Failure> failure =
                system.shell_open(to_utf8((directory.path() / L"missing.kvopen").wstring()));
            REQUIRE(failure.has_value());
            CHECK_FALSE(failure->message.empty());
        }

        SUBCASE("the registered program receives the path as it is")
        {
            write_value(classes_key(L".kvopen"), L"", REG_SZ, L"Korvane.KvOpen");
            // The helper is registered as the program for the type, with the file's path as its
            // window title: the title then shows the argument that the program received. The
            // quotes around %1 keep a path with spaces in one argument.
            write_value(classes_key(L"Korvane.KvOpen\\shell\\open\\command"), L"", REG_SZ,
                        L"\"" + korvane::test::helper_path() + L"\" plain KvOpened \"%1\"");
            // The space, the ampersand and the non-ASCII letter each show a path that was split,
            // read as a command or converted to a narrower character set on its way.
            const std::filesystem::path file = directory.path() / L"Kv & \u00fc file.kvopen";
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the shell opens it.
            std::ofstream(file) << "practice";
            const std::string path = to_utf8(file.wstring());

            REQUIRE_FALSE(system.shell_open(path).has_value());
            Win32WindowPort windows;
            std::optional<TopLevelWindow> opened;
            // shell_open reports only failure, not the process it started, and the window appears
            // some time later. So all programs' windows are searched for the class name until it
            // turns up.
            CHECK(wait_until([&] {
                for (const TopLevelWindow& window : windows.top_level_windows()) {
                    if (window.class_name == "KvOpened")
                        opened = window;
                }
                return opened.has_value();
            }));
            REQUIRE(opened.has_value());
            CHECK(opened->title == path);
            // The shell started this helper, so no ChildProcess ends it; without this line it
            // would go on running after the test.
            CHECK(system.terminate_process(opened->pid) == Termination::Ended);
        }
    }
}
