// A desktop notification through the session bus: the Notify call of the
// freedesktop Desktop Notifications interface (org.freedesktop.Notifications),
// made with sd-bus, so that the command-line tool needs no toolkit.
#pragma once

#include <string>
#include <vector>

#include "provendex/check_report.h"

namespace provendex {

struct DesktopNotification {
  std::string summary;
  std::string body;
};

// "photos.md5: 1 damaged, 2 missing" and a body naming the first few files
// (`problemPaths`, as the list names them), "and N more" after them.
DesktopNotification NotificationOfRun(const std::string& listName, const CheckReport& report,
                                      const std::vector<std::string>& problemPaths);
// "photos.md5: could not be checked" with the reason as the body.
DesktopNotification NotificationOfFailure(const std::string& listName, const std::string& reason);

// Sends it; false, with `error` a sentence saying why, when there is no
// session bus or nothing on it serves notifications.
bool SendDesktopNotification(const DesktopNotification& notification, std::string& error);

}  // namespace provendex
