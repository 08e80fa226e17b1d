// A desktop notification server for tests: takes the name
// org.freedesktop.Notifications on the session bus, runs the command given
// after "--", and appends the summary and body of every Notify call to
// OUTFILE until the command has ended. Exits with the command's status.
//   notification_server OUTFILE -- COMMAND ARGS...
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

extern char** environ;

namespace {

int Notify(sd_bus_message* call, void* outPath, sd_bus_error* /*error*/) {
  const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
  std::uint32_t replaces = 0;
  if (sd_bus_message_read(call, "susss", &app, &replaces, &icon, &summary, &body) < 0) return -EINVAL;
  std::ofstream(static_cast<const char*>(outPath), std::ios::app) << "app: " << app << "\nsummary: " << summary
                                                                  << "\nbody: " << body << "\n---\n";
  return sd_bus_reply_method_return(call, "u", static_cast<std::uint32_t>(1));
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", Notify, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

void Drain(sd_bus* bus) {
  while (sd_bus_process(bus, nullptr) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
    std::fprintf(stderr, "usage: notification_server OUTFILE -- COMMAND ARGS...\n");
    return 125;
  }
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0 ||
      sd_bus_add_object_vtable(bus, nullptr, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               kVtable, argv[1]) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0) {
    std::fprintf(stderr, "notification_server: cannot serve on the session bus\n");
    return 125;
  }
  pid_t child = -1;
  if (posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) return 125;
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
