#include "commands/validate_path.h"

#include <gtest/gtest.h>

#include "testing/harness.h"

namespace {

// A program that has started in C:\WORK (left window) and quit, its DOS layer
// still running: drive C over one tree, drive D over another whose current
// directory is D:\DATA.
struct Validation {
  HostTree c_tree, d_tree;
  std::unique_ptr<Machine> machine;

  Validation() {
    make_directory_at(c_tree, "work/sub");
    make_file(c_tree, "work/notes.txt", 10);
    make_directory_at(c_tree, "dos");
    make_directory_at(d_tree, "data");
    machine = machine_with_drives({{'C', &c_tree}, {'D', &d_tree}}, c_tree.root / "work");
    run_keys(*machine, {'Q'});
    dos_change_directory(machine->program.dos, "D:\\DATA");
  }

  std::string current_directory(char drive) {
    char directory[64] = {};
    dos_current_directory(machine->program.dos, static_cast<uint8_t>(drive - 'A' + 1), directory);
    return directory;
  }
};

TEST(ValidatePath, ResolvesThroughDosAndRestoresTheDirectory) {
  Validation v;
  Program& program = v.machine->program;
  struct Case {
    const char* typed;
    int window;
    const char* want;     // the full form, or the message on row 24
    bool accepted;
  };
  const Case cases[] = {
      {"c:\\dos", 2, "C:\\DOS\\", true},
      {"c:\\work\\sub\\", 2, "C:\\WORK\\SUB\\", true},
      {"sub", 2, "C:\\WORK\\SUB\\", true},
      {"..\\dos", 2, "C:\\DOS\\", true},
      {"\\", 2, "C:\\", true},
      {"d:", 2, "D:\\DATA\\", true},
      {"D:..", 2, "D:\\", true},
      {".", 1, "C:\\WORK\\", true},
      {"c:", 1, "C:\\WORK\\", true},
      {"c:\\..", 2, "Invalid path", false},
      {"c:\\nowhere", 2, "Invalid path", false},
      {"c:\\work\\notes.txt", 2, "Invalid path", false},
      {"q:\\", 2, "Invalid drive", false},
      {"q:", 2, "Invalid drive", false},
      {"@:", 2, "Invalid drive", false},
      {"@:\\", 2, "Invalid drive", false},
      {".", 2, "Conflicting path", false},
      {"C:\\WORK\\SUB\\..", 2, "Conflicting path", false},
  };
  for (const Case& c : cases) {
    PathText path;
    if (!c.accepted) push_key(v.machine->console, 'x');
    bool result = validate_path(program, c.typed, path, c.window);
    EXPECT_EQ(result, c.accepted) << c.typed;
    if (c.accepted) EXPECT_STREQ(path.bytes, c.want) << c.typed;
    else EXPECT_TRUE(shows(program.video, 24, 1, std::string(c.want) + "  Press any key to continue  ")) << c.typed;
    EXPECT_TRUE(v.machine->console.keys.empty()) << c.typed;
    EXPECT_EQ(dos_current_drive(program.dos), 2) << c.typed;
    EXPECT_EQ(v.current_directory('C'), "WORK") << c.typed;
    EXPECT_EQ(v.current_directory('D'), "DATA") << c.typed;
  }
}

TEST(ValidatePath, ParentInARootIsInvalid) {
  Validation v;
  Program& program = v.machine->program;
  dos_change_directory(program.dos, "\\");
  PathText path;
  push_key(v.machine->console, 'x');
  EXPECT_FALSE(validate_path(program, "..", path, 2));
  EXPECT_TRUE(shows(program.video, 24, 1, "Invalid path  Press any key to continue  "));
  EXPECT_EQ(v.current_directory('C'), "");
}

// The directory changed to but not read back is refused: the buffer would
// otherwise name some other directory (the root) as the path typed.
TEST(ValidatePath, AResolvedPathThatCannotBeReadIsInvalid) {
  struct Case {
    const char* typed;
    DosCall failing;  // its second call reads the resolved path
  };
  for (const Case& c : {Case{"c:\\dos", DosCall::current_directory}, Case{"sub", DosCall::current_directory},
                        Case{"sub", DosCall::current_drive}}) {
    Validation v;
    Program& program = v.machine->program;
    PathText path;
    push_key(v.machine->console, 'x');
    dos_inject_fault(program.dos, {.call = c.failing, .nth = 2});
    EXPECT_FALSE(validate_path(program, c.typed, path, 2)) << c.typed;
    EXPECT_EQ(dos_faults_fired(program.dos, c.failing), 1u) << c.typed;
    EXPECT_TRUE(shows(program.video, 24, 1, "Invalid path  Press any key to continue  ")) << c.typed;
    EXPECT_EQ(v.current_directory('C'), "WORK") << c.typed;
  }
}

TEST(UpperCaseLetters, OnlyAToZChange) {
  char text[] = "c:\\dos\\r\x82sum\xe9~a{z}";
  upper_case_letters(text);
  EXPECT_STREQ(text, "C:\\DOS\\R\x82SUM\xe9~A{Z}");
}

}  // namespace
