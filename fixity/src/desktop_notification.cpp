/*
 * Words the outcome of a check as a desktop notification, sends it over the session bus and
 * collects the clicks on it. The first Send opens the connection and, if the server offers
 * actions, subscribes to its signals; each notification sent with an action is then kept in
 * `awaited_` under the server's id. Signals are handled only while AwaitAnswers processes the bus:
 * Heard moves the list of a clicked one to `clicked_`, and AwaitAnswers passes it to the caller.
 * What is still awaited at the deadline is sent again under its id without the action.
 */
#include "provendex/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstdlib>
#include <cstring>
#include <utility>

#include "html_text.h"

namespace provendex {
namespace {

constexpr std::size_t kFilesNamed = 5;
constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

// Frees what sd-bus gave for one call, however the call returns.
struct CallResult {
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  // Both calls accept the untouched initial state, so a call that failed early or was never made
  // needs no special case.
  ~CallResult() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
  }
  // `failure` is a negative errno value, as sd-bus returns it. It is used when the bus gave no
  // message of its own, such as when building the call failed.
  std::string Why(int failure) const {
    return error.message != nullptr ? error.message : std::strerror(-failure);
  }
};

// Whether the server's GetCapabilities names "actions"; a server without
// that method offers none.
bool OffersActions(sd_bus* bus) {
  CallResult call;
  if (sd_bus_call_method(bus, kService, kPath, kInterface, "GetCapabilities", &call.error, &call.reply, "") < 0) {
    return false;
  }
  char** capabilities = nullptr;
  if (sd_bus_message_read_strv(call.reply, &capabilities) < 0) return false;
  bool actions = false;
  for (char** capability = capabilities; capability != nullptr && *capability != nullptr; ++capability) {
    // The loop goes on after a match because sd-bus hands over each string as well as the array,
    // and all of them must be freed.
    actions = actions || std::strcmp(*capability, "actions") == 0;
    std::free(*capability);
  }
  std::free(capabilities);
  return actions;
}

}  // namespace

DesktopNotification NotificationOfRun(const std::string& listName, const CheckReport& report,
                                      const std::vector<std::string>& problemPaths) {
  std::string counts;
  // Zero counts are left out, so 1 changed and 2 missing give "1 changed, 2 missing"; if all are
  // zero, `counts` stays empty and the summary says "all unchanged".
  const auto add = [&counts](std::uint64_t count, const char* word) {
    if (count == 0) return;
    if (!counts.empty()) counts += ", ";
    counts.append(GroupedCount(count)).append(" ").append(word);
  };
  add(report.changed, "changed");
  add(report.damaged, "damaged");
  add(report.missing, "missing");
  add(report.unreadable, "unreadable");
  add(report.added, "new");
  add(report.unlistedFolders, report.unlistedFolders == 1 ? "folder not listed" : "folders not listed");
  // Both must be valid UTF-8 for the bus; the body may be read as markup.
  DesktopNotification notification{Utf8Text(listName) + ": " + (counts.empty() ? "all unchanged" : counts), {}, {}};
  for (std::size_t i = 0; i < problemPaths.size() && i < kFilesNamed; ++i) {
    notification.body += (i > 0 ? "\n" : "") + HtmlText(problemPaths[i]);
  }
  // With seven paths, five are named and the last line reads "and 2 more"; with exactly five there
  // is no such line.
  if (problemPaths.size() > kFilesNamed) {
    notification.body += "\nand " + GroupedCount(problemPaths.size() - kFilesNamed) + " more";
  }
  return notification;
}

DesktopNotification NotificationOfFailure(const std::string& listName, const std::string& reason) {
  return {Utf8Text(listName) + ": could not be checked", HtmlText(reason), {}};
}

struct DesktopNotifier::SignalHandler {
  // sd-bus takes a plain function and a pointer, so the notifier travels as that pointer.
  // Returning 0 leaves the signal open to other handlers.
  static int Handle(sd_bus_message* signal, void* notifier, sd_bus_error* /*error*/) {
    static_cast<DesktopNotifier*>(notifier)->Heard(signal);
    return 0;
  }
};

DesktopNotifier::~DesktopNotifier() {
  // The match goes first, since its callback holds a pointer to this object. Both calls accept
  // null, as when nothing was ever sent.
  sd_bus_slot_unref(answers_);
  sd_bus_flush_close_unref(bus_);
}

bool DesktopNotifier::Connect(std::string& error) {
  // One connection serves every Send: the ids in `awaited_` and the signal match belong to it.
  if (bus_ != nullptr) return true;
  if (const int failure = sd_bus_open_user(&bus_); failure < 0) {
    // Left null so that a later Send tries to connect again.
    bus_ = nullptr;
    error = std::string("no desktop notification: no session bus (") + std::strerror(-failure) + ")";
    return false;
  }
  // The answers are matched before the first notification is sent: a click
  // that comes before the run has ended waits in the connection's queue.
  actionsOffered_ = OffersActions(bus_) && sd_bus_match_signal(bus_, &answers_, nullptr, kPath, kInterface, nullptr,
                                                               &SignalHandler::Handle, this) >= 0;
  return true;
}

std::optional<std::uint32_t> DesktopNotifier::Call(const DesktopNotification& notification, bool withAction,
                                                   std::uint32_t replaces, std::string& error) {
  sd_bus_message* message = nullptr;
  int failure = sd_bus_message_new_method_call(bus_, &message, kService, kPath, kInterface, "Notify");
  if (failure >= 0) {
    failure = sd_bus_message_append(message, "susss", "Provendex", replaces, "dialog-warning",
                                    notification.summary.c_str(), notification.body.c_str());
  }
  // "default" is the click on the notification itself; "open" a button.
  if (failure >= 0 && withAction) failure = sd_bus_message_append(message, "as", 4, "default", "Open", "open", "Open");
  // The array has to be appended even when empty, because Notify has a fixed signature and the
  // hints come after it.
  if (failure >= 0 && !withAction) failure = sd_bus_message_append(message, "as", 0);
  if (failure >= 0) {
    // One hint, a string variant, then the expiry time: -1 leaves it to the server.
    failure = sd_bus_message_append(message, "a{sv}i", 1, "desktop-entry", "s", kDesktopEntryName,
                                    static_cast<std::int32_t>(-1));
  }
  CallResult call;
  // A timeout of 0 means the default of sd-bus. Signals that arrive during this wait are queued,
  // not dispatched.
  if (failure >= 0) failure = sd_bus_call(bus_, message, 0, &call.error, &call.reply);
  sd_bus_message_unref(message);
  std::uint32_t id = 0;
  if (failure >= 0) failure = sd_bus_message_read(call.reply, "u", &id);
  if (failure < 0) {
    error = "no desktop notification: " + call.Why(failure);
    return std::nullopt;
  }
  return id;
}

bool DesktopNotifier::Send(const DesktopNotification& notification, std::string& error) {
  if (!Connect(error)) return false;
  const bool withAction = actionsOffered_ && !notification.listToOpen.empty();
  const std::optional<std::uint32_t> id = Call(notification, withAction, 0, error);
  if (!id) return false;
  // Storing the id only after the reply loses no click: its signal stays queued until AwaitAnswers
  // processes the bus.
  if (withAction) awaited_[*id] = notification;
  return true;
}

void DesktopNotifier::Heard(sd_bus_message* signal) {
  std::uint32_t id = 0;
  if (sd_bus_message_is_signal(signal, kInterface, "ActionInvoked")) {
    const char* key = nullptr;
    if (sd_bus_message_read(signal, "us", &id, &key) < 0) return;
    const auto awaited = awaited_.find(id);
    // Signals can concern notifications that are not awaited here, so an unknown id is ignored.
    // The key is not looked at, as "default" and "open" both mean opening the list.
    if (awaited == awaited_.end()) return;
    clicked_.push_back(awaited->second.listToOpen);
    // Erased at the click, so a second click opens nothing more and the close signal that may
    // follow finds nothing to remove.
    awaited_.erase(awaited);
  } else if (sd_bus_message_is_signal(signal, kInterface, "NotificationClosed")) {
    std::uint32_t reason = 0;
    if (sd_bus_message_read(signal, "uu", &id, &reason) < 0) return;
    awaited_.erase(id);
  }
}

bool DesktopNotifier::AwaitAnswers(std::chrono::milliseconds bound,
                                   const std::function<void(const std::string& list)>& open, std::string& error) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  int failure = 0;
  while (!awaited_.empty() || !clicked_.empty()) {
    // `clicked_` is emptied before `open` is called, and this comes before the check below so that
    // the last click is still delivered.
    for (const std::string& list : std::exchange(clicked_, {})) open(list);
    if (awaited_.empty()) break;
    failure = sd_bus_process(bus_, nullptr);
    if (failure < 0) break;
    // A positive result means a message was handled and more may be queued; the loop waits only
    // once the queue is empty.
    if (failure > 0) continue;
    const auto left = deadline - std::chrono::steady_clock::now();
    // Reached only with the queue drained and the clicks delivered, so even a `bound` of zero
    // takes in the answers that have already arrived.
    if (left <= std::chrono::steady_clock::duration::zero()) break;
    const auto microseconds = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
    failure = sd_bus_wait(bus_, static_cast<std::uint64_t>(microseconds));
    if (failure < 0) break;
  }
  if (failure < 0) {
    error = std::string("the session bus failed while waiting for the notification to be clicked: ") +
            std::strerror(-failure);
    // Nothing more can be heard or replaced on a failed bus, so AwaitsAnswers must not go on
    // reporting true.
    awaited_.clear();
    return false;
  }
  // Nobody listens any more: the same notification in its place, without the action.
  bool replaced = true;
  for (const auto& [id, notification] : std::exchange(awaited_, {})) {
    std::string why;
    // Passing the old id replaces that notification instead of adding one. A failure does not stop
    // the others from being tried; `error` then names the last that failed.
    if (!Call(notification, false, id, why)) {
      error = "the notification \"" + notification.summary + "\" keeps an action that nothing answers: " + why;
      replaced = false;
    }
  }
  return replaced;
}

}  // namespace provendex
