#pragma once
// Whether DOS reaches a host file by the name the host lookup finds it by.
// The DOS emulator shows a mounted host folder through 8.3 names: a name
// that fits one is seen as it is, in capitals; a longer one only as a "~n"
// form numbered in the order the host happens to list the folder, so that
// the long name as written reaches nothing, or its truncation's twin
// (BOARDDATA is cut to BOARDDAT); and names that differ only in letter case
// are one name to DOS, which reaches one of them. A path is plain when
// every component is a name DOS keeps as it is and no other entry of its
// folder is the same name to DOS; only then do DOS and the host agree.

#include <string>
#include <string_view>

#include "tools/dos_path.hpp"

namespace ivra::tools {

// Whether DOS keeps `name` as it is, up to letter case: 1 to 8 characters,
// optionally a dot and 1 to 3 more, each a letter, a digit, a byte above
// 127 or one of ! # $ % & ' ( ) - @ ^ _ ` { }. A '~' is left out: the
// emulator gives that form to long names, so such a name can be another's.
bool is_plain_dos_name(std::string_view name);

struct DosReach {
  std::string host;  // the host path, as DriveMap::resolve finds it
  // The path as DOS spells it (C:\PCB\GEN\PCBTEXT), when it is plain;
  // empty when it is not.
  std::string dos;
  // When it is not: why, naming the component ("BOARDDATA is longer than
  // a DOS name ..."); empty when it is plain.
  std::string problem;
  // The problem is two entries that are one name to DOS, which no way of
  // spelling the path can tell apart for the program.
  bool ambiguous = false;
  // The last component is plain in its folder (which may not be): then
  // DOS reaches the file by `name` in a drive mounted on `folder_host`.
  bool name_plain = false;
  std::string name;         // the last component as DOS spells it
  std::string folder_host;  // the host folder of the last component
};

// Walks `dos_path` as DriveMap::resolve does (the current folder of every
// drive is its root, as in the DOS emulator) and tells how DOS reaches it.
// A component missing on the host must itself be plain, and so must all
// below it: DOS would make it in capitals, or reach the truncation's twin.
// A path on a drive with no mapping is not plain and has no host path.
DosReach dos_reach(const DriveMap& drives, std::string_view dos_path);

}  // namespace ivra::tools
