// Desktop notifications through the session bus: the freedesktop Desktop
// Notifications interface (org.freedesktop.Notifications), spoken with
// sd-bus, so that the command-line tool needs no toolkit. Where the server
// offers actions, a notification of a list carries one that opens the list
// in the window; the notifier hears which were clicked or closed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "provendex/check_report.h"

typedef struct sd_bus sd_bus;
typedef struct sd_bus_message sd_bus_message;
typedef struct sd_bus_slot sd_bus_slot;

namespace provendex {

struct DesktopNotification {
  std::string summary;
  std::string body;
  // The list the notification's action opens (an absolute path); empty: no action.
  std::string listToOpen;
};

// The desktop program's entry (org.provendex.Provendex.desktop), named in
// every notification so that the desktop shows the program's name and icon.
inline constexpr char kDesktopEntryName[] = "org.provendex.Provendex";

// "photos.md5: 1 changed, 1 damaged, 2 missing" and a body naming the first few files
// (`problemPaths`, as the list names them), "and N more" after them.
DesktopNotification NotificationOfRun(const std::string& listName, const CheckReport& report,
                                      const std::vector<std::string>& problemPaths);
// "photos.md5: could not be checked" with the reason as the body.
DesktopNotification NotificationOfFailure(const std::string& listName, const std::string& reason);

// One connection to the session bus for the notifications of a run, and
// the answers to them.
class DesktopNotifier {
 public:
  DesktopNotifier() = default;
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Sends it, with its action when it has a list to open and the server
  // offers actions; false, with `error` a sentence saying why, when there is
  // no session bus or nothing on it serves notifications.
  bool Send(const DesktopNotification& notification, std::string& error);

  // Whether a notification sent with its action has not yet been clicked or closed.
  bool AwaitsAnswers() const { return !awaited_.empty(); }

  // Waits, at most `bound`, until every notification sent with its action
  // has been clicked or closed, and calls `open` with the list of each one
  // clicked, in the order they were. One still shown at the end is shown
  // again in its place without the action, so that no click goes unheard.
  // False, with `error`, when the bus failed while waiting or a notification
  // could not be shown again.
  bool AwaitAnswers(std::chrono::milliseconds bound, const std::function<void(const std::string& list)>& open,
                    std::string& error);

 private:
  bool Connect(std::string& error);
  // Notify; the id the server gave, nothing when the call failed (`error` says why).
  std::optional<std::uint32_t> Call(const DesktopNotification& notification, bool withAction, std::uint32_t replaces,
                     std::string& error);
  // Takes in the server's signals of clicks and closes.
  void Heard(sd_bus_message* signal);
  struct SignalHandler;
  friend struct SignalHandler;

  sd_bus* bus_ = nullptr;
  sd_bus_slot* answers_ = nullptr;  // the match of ActionInvoked and NotificationClosed
  bool actionsOffered_ = false;
  std::map<std::uint32_t, DesktopNotification> awaited_;  // by the server's id
  std::vector<std::string> clicked_;                      // lists to open, in the order heard
};

}  // namespace provendex
