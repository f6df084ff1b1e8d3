#pragma once
// The files of a screenshot: the frame as the game made it and the picture as the window shows
// it, under names that sort by the time they were taken and never replace a file that is there:
//
//   spindropper-20261224-101530-01.png           the 320x200 frame
//   spindropper-20261224-101530-01-1280x960.png  the 4:3 picture
//
// with -02, -03, ... for further screenshots within the same second.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

struct ScreenshotFiles {
  std::filesystem::path frame;
  std::filesystem::path picture;
};

// Makes the folder when it is missing and creates both files, empty, under names no file had,
// so that nothing else takes them meanwhile; nothing, with the reason, when it cannot.
std::optional<ScreenshotFiles> ReserveScreenshotFiles(const std::filesystem::path& folder,
                                                      const std::tm& localTime, std::string* error);
