/*
 * Runs a private PostgreSQL server for tests, reached through a Unix socket in its own temporary
 * folder. start() looks for the server programs, makes the folder and initialises the data only
 * while folder_ is empty; later starts, such as the one in restart(), launch the server on the
 * same data. Commands go through runAsServer(), which collects their output in commands.log and
 * quotes its end when one fails. The destructor stops a running server before it deletes the
 * folder.
 */
#include "pg_server.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

bool executable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

std::string findBindir() {
  // The variable wins over PATH and the usual folder, and its value is taken as it is.
  if (const char* dir = std::getenv("BATCHLINE_PG_BINDIR")) return dir;
  if (const char* path = std::getenv("PATH")) {
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
      // A link on PATH leads to the version's own folder, where the other
      // programs (createdb) are too.
      std::error_code ec;
      // For example, an initdb on PATH that links to /usr/lib/postgresql/15/bin/initdb gives
      // /usr/lib/postgresql/15/bin.
      if (!dir.empty() && executable(dir + "/initdb") && executable(dir + "/pg_ctl"))
        return fs::canonical(dir + "/initdb", ec).parent_path().string();
    }
  }
  std::vector<std::string> found;
  std::error_code ec;
  // With `ec` a missing folder gives an empty loop instead of an exception.
  for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
    const std::string dir = entry.path().string() + "/bin";
    if (executable(dir + "/initdb") && executable(dir + "/pg_ctl")) found.push_back(dir);
  }
  // "9.6" < "15": compare the major version as a number.
  std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
    // From "/usr/lib/postgresql/15/bin" this takes "15"; the highest version ends up last and is
    // the one returned.
    return std::stod(fs::path(a).parent_path().filename().string()) <
           std::stod(fs::path(b).parent_path().filename().string());
  });
  return found.empty() ? std::string() : found.back();
}

std::string tail(const std::string& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  return all.size() > 2000 ? all.substr(all.size() - 2000) : all;
}

// Lets a folder stand in a URL: "/tmp/a" becomes "%2Ftmp%2Fa". The unsigned char keeps c >> 4
// within 0 to 15 for bytes above 127 as well.
std::string percentEncoded(const std::string& text) {
  std::string out;
  const char* hex = "0123456789ABCDEF";
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace

PgServer::~PgServer() {
  std::string ignored;
  if (running_) (void)stop(&ignored);
  std::error_code ec;
  if (!folder_.empty()) fs::remove_all(folder_, ec);
}

// argv[0] must be a full path, since execv does not search PATH.
bool PgServer::runAsServer(const std::vector<std::string>& argv, std::string* error) {
  const std::string log = folder_ + "/commands.log";
  const pid_t pid = ::fork();
  if (pid < 0) {
    *error = "fork failed";
    return false;
  }
  if (pid == 0) {
    // The groups and the gid go first: once the uid is changed, the process may no longer change
    // them.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(serverGid_) != 0 || ::setuid(serverUid_) != 0)) {
      ::_exit(126);
    }
    // Opened after the change of account, so the log belongs to the server's account, and for
    // appending, so it holds the output of all commands so far.
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    // The caller's current folder may be closed to the server's account.
    if (::chdir(folder_.c_str()) != 0) ::_exit(126);
    ::setenv("PGPASSWORD", kPassword, 1);
    ::setenv("LC_ALL", "C", 1);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // `status` is the raw wait status, so an exit code of 1 appears in the message as 256.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  *error = argv[0] + " failed (status " + std::to_string(status) + "): " + tail(log);
  return false;
}

bool PgServer::start(std::string* error) {
  if (folder_.empty()) {
    bindir_ = findBindir();
    if (bindir_.empty()) {
      *error = "PostgreSQL server programs (initdb, pg_ctl) not found: install the postgresql package "
               "(scripts/install-deps.sh does) or set BATCHLINE_PG_BINDIR";
      return false;
    }
    std::string pattern = (fs::temp_directory_path() / "batchline-pg-XXXXXX").string();
    // mkdtemp replaces the X's in place, so `pattern` then holds the real name. folder_ is set
    // only after that, which keeps the destructor from deleting a folder that was never made.
    if (!::mkdtemp(pattern.data())) {
      *error = "cannot create a temporary folder";
      return false;
    }
    folder_ = pattern;
    ::chmod(folder_.c_str(), 0755);
    if (::geteuid() == 0) {
      // The server may not run as root: it runs as "nobody".
      const passwd* account = ::getpwnam("nobody");
      if (!account) {
        *error = "running as root and no account \"nobody\" to run the PostgreSQL server as";
        return false;
      }
      serverUid_ = account->pw_uid;
      serverGid_ = account->pw_gid;
      if (::chown(folder_.c_str(), serverUid_, serverGid_) != 0) {
        *error = "cannot hand " + folder_ + " to the server's account";
        return false;
      }
    }
    {
      // The block closes the stream, so the password is on file before initdb reads it.
      std::ofstream pw(folder_ + "/pwfile");
      pw << kPassword << "\n";
    }
    if (::geteuid() == 0) (void)::chown((folder_ + "/pwfile").c_str(), serverUid_, serverGid_);
    if (!runAsServer({bin("initdb"), "-D", folder_ + "/data", "-U", kUser, "--pwfile=" + folder_ + "/pwfile",
                      "--auth-local=scram-sha-256", "--auth-host=scram-sha-256", "-E", "UTF8", "--no-sync"},
                     error)) {
      return false;
    }
  }
  // The empty -h turns TCP off and -k puts the socket into the folder, so servers of parallel
  // tests cannot clash over a port. -w waits up to 60 seconds until the server is ready, so tests
  // can connect as soon as start() returns true.
  if (!runAsServer({bin("pg_ctl"), "-D", folder_ + "/data", "-l", folder_ + "/server.log", "-w", "-t", "60", "-o",
                    "-h '' -k " + folder_ + " -c fsync=off -c max_connections=60", "start"},
                   error)) {
    *error += tail(folder_ + "/server.log");
    return false;
  }
  running_ = true;
  return true;
}

bool PgServer::stop(std::string* error) {
  // Stopping a server that is not running succeeds, so restart() also works as a plain start.
  if (!running_) return true;
  running_ = false;
  return runAsServer({bin("pg_ctl"), "-D", folder_ + "/data", "-m", "fast", "-w", "-t", "60", "stop"}, error);
}

bool PgServer::restart(std::string* error) { return stop(error) && start(error); }

// There is no host before the slash; the socket folder goes into the query instead.
std::string PgServer::url(const std::string& name, const std::string& password) const {
  return "postgresql://" + std::string(kUser) + ":" + percentEncoded(password) + "@/" + name +
         "?host=" + percentEncoded(folder_);
}

// Needs a running server. createdb finds the password in PGPASSWORD, which runAsServer() sets; on
// failure the URL is empty and `error` says why.
std::string PgServer::createDatabase(const std::string& name, std::string* error) {
  if (!runAsServer({bin("createdb"), "-h", folder_, "-U", kUser, name}, error)) return {};
  return url(name);
}
