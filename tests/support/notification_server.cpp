// A desktop notification server for tests: takes the name
// org.freedesktop.Notifications on the session bus, runs the command given
// after "--", and appends what every Notify call carried to OUTFILE until
// the command has ended. Exits with the command's status.
//   notification_server [--answers A,B,...] OUTFILE -- COMMAND ARGS...
// Without --answers it offers no actions. With them it offers actions and
// answers the notifications that carry some, in the order they come, right
// after it has replied: "click" invokes the default action, "button" the
// action "open", "close" closes the notification (dismissed), "none" leaves
// it shown.
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Server {
  const char* outPath = nullptr;
  bool offersActions = false;
  std::vector<std::string> answers;  // still to give, first first
  std::uint32_t lastId = 0;
};

constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

int GetCapabilities(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
  const auto& server = *static_cast<Server*>(data);
  sd_bus_message* reply = nullptr;
  int failure = sd_bus_message_new_method_return(call, &reply);
  if (failure >= 0 && server.offersActions) failure = sd_bus_message_append(reply, "as", 2, "actions", "body");
  if (failure >= 0 && !server.offersActions) failure = sd_bus_message_append(reply, "as", 1, "body");
  if (failure >= 0) failure = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return failure;
}

// The answer to the notification `id`, once it has been replied to.
int Answer(sd_bus* bus, Server& server, std::uint32_t id) {
  if (server.answers.empty()) return 0;
  const std::string answer = server.answers.front();
  server.answers.erase(server.answers.begin());
  if (answer == "click") return sd_bus_emit_signal(bus, kPath, kInterface, "ActionInvoked", "us", id, "default");
  if (answer == "button") return sd_bus_emit_signal(bus, kPath, kInterface, "ActionInvoked", "us", id, "open");
  if (answer == "close") return sd_bus_emit_signal(bus, kPath, kInterface, "NotificationClosed", "uu", id, 2u);
  return 0;
}

int Notify(sd_bus_message* call, void* data, sd_bus_error* /*error*/) {
  auto& server = *static_cast<Server*>(data);
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  std::uint32_t replaces = 0;
  if (sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body) < 0) return -EINVAL;
  std::ostringstream record;
  record << "app: " << app << "\nsummary: " << summary << "\nbody: " << body << "\n";
  char** actions = nullptr;
  if (sd_bus_message_read_strv(call, &actions) < 0) return -EINVAL;
  std::string actionWords;
  for (char** action = actions; action != nullptr && *action != nullptr; ++action) {
    if (!actionWords.empty()) actionWords += ' ';
    actionWords += *action;
    std::free(*action);
  }
  std::free(actions);
  if (!actionWords.empty()) record << "actions: " << actionWords << "\n";
  if (sd_bus_message_enter_container(call, 'a', "{sv}") < 0) return -EINVAL;
  while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
    const char* key = nullptr;
    if (sd_bus_message_read(call, "s", &key) < 0) return -EINVAL;
    if (std::strcmp(key, "desktop-entry") == 0) {
      const char* entry = nullptr;
      if (sd_bus_message_read(call, "v", "s", &entry) < 0) return -EINVAL;
      record << "desktop-entry: " << entry << "\n";
    } else if (sd_bus_message_skip(call, "v") < 0) {
      return -EINVAL;
    }
    sd_bus_message_exit_container(call);
  }
  sd_bus_message_exit_container(call);
  if (replaces != 0) record << "replaces: " << replaces << "\n";
  std::ofstream(server.outPath, std::ios::app) << record.str() << "---\n";

  const std::uint32_t id = replaces != 0 ? replaces : ++server.lastId;
  const int replied = sd_bus_reply_method_return(call, "u", id);
  if (replied < 0 || actionWords.empty() || replaces != 0) return replied;
  return Answer(sd_bus_message_get_bus(call), server, id);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetCapabilities", "", "as", GetCapabilities, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ActionInvoked", "us", 0),
    SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
    SD_BUS_VTABLE_END,
};

void Drain(sd_bus* bus) {
  while (sd_bus_process(bus, nullptr) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  Server server;
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--answers") == 0) {
    server.offersActions = true;
    std::istringstream words(argv[2]);
    for (std::string word; std::getline(words, word, ',');) server.answers.push_back(word);
    first = 3;
  }
  if (argc < first + 3 || std::strcmp(argv[first + 1], "--") != 0) {
    std::fprintf(stderr, "usage: notification_server [--answers A,B,...] OUTFILE -- COMMAND ARGS...\n");
    return 125;
  }
  server.outPath = argv[first];
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0 ||
      sd_bus_add_object_vtable(bus, nullptr, kPath, kInterface, kVtable, &server) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0) {
    std::fprintf(stderr, "notification_server: cannot serve on the session bus\n");
    return 125;
  }
  pid_t child = -1;
  if (posix_spawnp(&child, argv[first + 2], nullptr, nullptr, argv + first + 2, environ) != 0) return 125;
  int status = 0;
  // Serves until the command has ended; its call was answered before it could.
  while (waitpid(child, &status, WNOHANG) == 0) {
    Drain(bus);
    sd_bus_wait(bus, 100000);
  }
  Drain(bus);
  sd_bus_flush_close_unref(bus);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
