// Scripted input: a small text format that drives the running game the way a
// finger and a keyboard would, and checks what the child would see. The test
// harness and the desktop runner share it.
//
// One command per line; "#" at the start of a word starts a comment; a word
// in double quotes may hold spaces (and "#"). Coordinates are design pixels,
// from -1e9 to 1e9.
//
//   wait S                  advance S seconds of game time in whole 1/30 s
//                           frames; the part of a frame a wait leaves over
//                           is carried into the next wait (at most 71582791 s)
//   tap X Y | tap @PATH     touch down and up at a point or at a node
//   down X Y | down @PATH   touch down
//   move X Y | move @PATH   touch move
//   up                      touch up where the finger is
//   drag @A @B [N]          down at A, N evenly spaced moves ending on B (10), up
//   rub @A @B [N]           down at A, a move onto B, N small moves inside B's
//                           box (300), up
//   touch-down N X Y | touch-down N @PATH
//                           held finger N (1 to 9) down; it stays down while
//                           the commands after it run (two-finger holds)
//   touch-move N X Y | touch-move N @PATH
//                           held finger N moves
//   touch-up N              held finger N up where it is
//   key back|backspace|NAME key press and release (names: see touch.h)
//   expect-store KEY VALUE  the stored setting equals VALUE: true/false, an
//                           integer, or else a text ("" for the empty text)
//   expect-visible @PATH    the node and all its ancestors are visible
//   expect-hidden @PATH     the node or one of its ancestors is hidden
//   expect-scene CLASS      the running stage's screen (its first child that is
//                           an eng::Screen) is of class CLASS
//   expect-layer CLASS      a node of class CLASS is in the running stage
//   dump-store              prints every stored setting, "KEY = VALUE"
//   dump-tree               prints the running stage's tree, one node a line:
//                           "name" Class shown|hidden box (x, y, w x h), the
//                           box in design space, two spaces of indent a level
//   screenshot FILE         asks the installed screenshot hook for a capture;
//                           FILE is relative (to the writable directory) and
//                           has no ".." part
//
// @PATH is described in node_path.h; the point is the centre of the node's
// box in design space, found when the command starts (drag and rub take both
// ends, and B's box, at their start).
//
// Every touch and key event (down, each move, up, press, release) is
// followed by one frame step of 1/30 s, so a rub of 300 moves lasts 10 s of
// game time. The commands from tap to rub move one finger: a down while it
// is down, or a move or up without it, is an error. Held fingers are apart
// from it and from each other, each with a touch id of its own: put finger
// 1 down on one mark and hold the other with down, or with finger 2. The
// same rule holds for each: touch-down of a finger that is down, or
// touch-move and touch-up of one that is not, is an error. A script that
// ends with fingers down leaves them down.
//
// The whole text is parsed before anything runs, so a mistyped line stops
// the script before it touches the game. A line with control characters or
// bytes that are not UTF-8 text is a mistake too; the message shows the
// line with those bytes escaped (\xHH). A failed expectation, a path that
// finds no node, or a command that cannot run ends the script with a
// message "NAME:LINE: COMMAND: why" and status 1; every touch left down is
// then cancelled. Without a screenshot hook `screenshot` fails (a capture that
// silently does not happen would look like success).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng::script {

struct Options {
  // Names the script in messages: "NAME:LINE: ...".
  std::string name = "script";
  // Receives every output line (dump-store, dump-tree) as it is printed, in
  // addition to Result::output.
  std::function<void(const std::string& line)> print;
  // Keeps the printed lines in Result::output as well. A long run that
  // streams them through `print` turns this off, so the lines it prints
  // (dump-store, dump-tree) do not pile up in memory.
  bool keepOutput = true;
  // Writes a capture of the current frame to `file`; returns the empty text
  // on success, otherwise why it could not (the renderer installs it).
  std::function<std::string(const std::string& file)> screenshot;
  // Called before each frame the script steps. A runner whose game is in
  // the background (its window minimised) waits in it until the game is
  // back or has ended, so the script's waits and touches are not spent on a
  // game that does not run.
  std::function<void()> hold;
};

struct Result {
  int status = 0;                   // 0: every command ran and held; 1: failed
  int line = 0;                     // the failing line (1-based), 0 when none
  std::string message;              // the failure, "NAME:LINE: COMMAND: why"
  std::vector<std::string> output;  // the printed lines (unless keepOutput is off)
  // The game ended while the script still had commands to run or was in
  // the middle of a wait (whoever ended it: the game itself, or a runner's
  // time limit).
  bool endedEarly = false;
  bool ok() const { return status == 0; }
};

// Parses and runs the script against Engine::instance() and the running stage.
Result run(std::string_view text, const Options& options = {});

// Parses the script without running anything: status 1 with the same
// message as `run` for a mistake in the text, status 0 otherwise.
Result check(std::string_view text, const Options& options = {});

// Reads the file and runs it; messages name the file unless `options.name`
// was changed. An unreadable file, a directory and a file of more than 4 MiB
// (also one that never ends, such as /dev/zero) fail with status 1.
Result runFile(const std::string& path, Options options = {});

}  // namespace eng::script
