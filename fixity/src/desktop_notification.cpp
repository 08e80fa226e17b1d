#include "provendex/desktop_notification.h"

#include <systemd/sd-bus.h>

#include <cstring>

#include "html_text.h"

namespace provendex {
namespace {

constexpr std::size_t kFilesNamed = 5;

// Frees what sd-bus gave when the sending returns, however it returns.
struct BusCall {
  sd_bus* bus = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  ~BusCall() {
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
  }
};

}  // namespace

DesktopNotification NotificationOfRun(const std::string& listName, const CheckReport& report,
                                      const std::vector<std::string>& problemPaths) {
  std::string counts;
  const auto add = [&counts](std::uint64_t count, const char* word) {
    if (count == 0) return;
    if (!counts.empty()) counts += ", ";
    counts.append(GroupedCount(count)).append(" ").append(word);
  };
  add(report.changed, "damaged");
  add(report.missing, "missing");
  add(report.unreadable, "unreadable");
  add(report.added, "new");
  add(report.unlistedFolders, report.unlistedFolders == 1 ? "folder not listed" : "folders not listed");
  // Both must be valid UTF-8 for the bus; the body may be read as markup.
  DesktopNotification notification{Utf8Text(listName) + ": " + (counts.empty() ? "all unchanged" : counts), {}};
  for (std::size_t i = 0; i < problemPaths.size() && i < kFilesNamed; ++i) {
    notification.body += (i > 0 ? "\n" : "") + HtmlText(problemPaths[i]);
  }
  if (problemPaths.size() > kFilesNamed) {
    notification.body += "\nand " + GroupedCount(problemPaths.size() - kFilesNamed) + " more";
  }
  return notification;
}

DesktopNotification NotificationOfFailure(const std::string& listName, const std::string& reason) {
  return {Utf8Text(listName) + ": could not be checked", HtmlText(reason)};
}

bool SendDesktopNotification(const DesktopNotification& notification, std::string& error) {
  BusCall call;
  if (const int failure = sd_bus_open_user(&call.bus); failure < 0) {
    error = std::string("no desktop notification: no session bus (") + std::strerror(-failure) + ")";
    return false;
  }
  const int sent = sd_bus_call_method(
      call.bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
      "org.freedesktop.Notifications", "Notify", &call.error, &call.reply, "susssasa{sv}i", "Provendex",
      static_cast<std::uint32_t>(0), "dialog-warning", notification.summary.c_str(), notification.body.c_str(),
      0, 0, static_cast<std::int32_t>(-1));
  if (sent < 0) {
    error = std::string("no desktop notification: ") +
            (call.error.message != nullptr ? call.error.message : std::strerror(-sent));
    return false;
  }
  return true;
}

}  // namespace provendex
