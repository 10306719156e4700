// Loaded into a program with LD_PRELOAD, it kills the program (SIGKILL, as kill -9 would) right
// before its N-th durable step on a file or folder below the watched folders: a file created or
// opened for writing, written, flushed, its mode changed, closed after writing; a name renamed,
// linked or removed; a folder made or removed. The crash-point walk runs an operation with N = 1,
// 2, ... until it finishes without reaching N, so every state a kill can leave is tried.
//
//   DEVBENCH_CRASH_AT      N (unset or 0: count only)
//   DEVBENCH_CRASH_ROOTS   folders whose contents count, separated by ':'
//   DEVBENCH_CRASH_IGNORE  folders below those that do not count (the log), separated by ':'
//   DEVBENCH_CRASH_COUNT   a file that gets the number of steps counted when the program exits
//   DEVBENCH_CRASH_SHARED  a file of 64 zero bytes (struct shared): the steps are counted there, by
//                          the program and by the Wine server alike (Windows programs under Wine);
//                          the Wine server puts its pid at byte 20 when it has the library
//
// Before the kill one line goes to standard error: the step's number, its call and its path.
//
// Under Wine the program does only some of its steps itself: it writes, flushes and closes, while
// the Wine server creates, opens, renames, links and removes on its behalf. So the library goes
// into both: the Wine server, started with DEVBENCH_CRASH_SHARED and without DEVBENCH_CRASH_AT,
// counts the steps it takes while the program runs, and at the N-th kills the program and refuses
// the step, which so never happens; the program (wine with DEVBENCH_CRASH_AT) counts its own and
// kills itself. The Wine server names the folders as the Wine prefix's drive maps them
// (<prefix>/dosdevices/z:/...), which counts as the folder they lead to.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#define MAX_TRACKED_FD 4096
#define MAX_FOLDERS 8

static char roots[MAX_FOLDERS][PATH_MAX];
static int root_count;
static char ignored[MAX_FOLDERS][PATH_MAX];
static int ignored_count;
static long crash_at;
static atomic_long own_steps;

// The count of a Windows program under Wine and of its Wine server, in DEVBENCH_CRASH_SHARED.
struct shared {
  atomic_long steps;
  atomic_long crash_at;
  atomic_int program;  // the pid of the program being walked; 0 when none runs
  atomic_int server;   // the pid of the Wine server that carries this library
};
_Static_assert(sizeof(struct shared) <= 64 && offsetof(struct shared, server) == 20,
               "the layout the walk's Wine test reads");
static struct shared* shared;
// Whether this process is the Wine server, which counts for the program it serves.
static int serves;
// Descriptors of files below the roots: 1 opened, 2 opened for writing.
static atomic_char tracked[MAX_TRACKED_FD];

static int split(const char* text, char folders[][PATH_MAX]) {
  int count = 0;
  while (text && *text && count < MAX_FOLDERS) {
    const char* end = strchr(text, ':');
    size_t size = end ? (size_t)(end - text) : strlen(text);
    if (size > 0 && size < PATH_MAX) {
      memcpy(folders[count], text, size);
      folders[count][size] = '\0';
      ++count;
    }
    text = end ? end + 1 : NULL;
  }
  return count;
}

static void write_count(void) {
  const char* file = getenv("DEVBENCH_CRASH_COUNT");
  if (!file) return;
  FILE* (*real_fopen)(const char*, const char*) = dlsym(RTLD_NEXT, "fopen");
  FILE* out = real_fopen(file, "w");
  if (!out) return;
  fprintf(out, "%ld\n", atomic_load(shared ? &shared->steps : &own_steps));
  fclose(out);
}

// Whether `pid` runs still: a killed program is dead once it is a zombie with no thread left.
static int alive(int pid) {
  char name[64];
  snprintf(name, sizeof name, "/proc/%d/status", pid);
  FILE* (*real_fopen)(const char*, const char*) = dlsym(RTLD_NEXT, "fopen");
  int (*real_fclose)(FILE*) = dlsym(RTLD_NEXT, "fclose");
  FILE* status = real_fopen(name, "r");
  if (!status) return 0;
  char line[256];
  int zombie = 0;
  int threads = 1;
  while (fgets(line, sizeof line, status)) {
    if (strncmp(line, "State:", 6) == 0) zombie = strchr(line, 'Z') || strchr(line, 'X');
    if (strncmp(line, "Threads:", 8) == 0) threads = atoi(line + 8);
  }
  real_fclose(status);
  return !(zombie && threads <= 1);
}

static void map_shared(const char* file) {
  int (*real_open)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
  int (*real_close)(int) = dlsym(RTLD_NEXT, "close");
  const int fd = real_open(file, O_RDWR);
  if (fd < 0) return;
  void* memory = mmap(NULL, sizeof(struct shared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  real_close(fd);
  if (memory != MAP_FAILED) shared = memory;
}

// The program under Wine: the first process of the run (the wine launcher, which keeps its pid
// through the exec of the Windows loader) is the program; the processes it starts count nothing.
static void register_program(void) {
  const int running = atomic_load(&shared->program);
  if (running == getpid() || (running != 0 && alive(running))) return;
  atomic_store(&shared->steps, 0);
  atomic_store(&shared->crash_at, crash_at);
  atomic_store(&shared->program, getpid());
}

static void unregister_program(void) {
  int self = getpid();
  if (shared) atomic_compare_exchange_strong(&shared->program, &self, 0);
}

__attribute__((constructor)) static void setup(void) {
  root_count = split(getenv("DEVBENCH_CRASH_ROOTS"), roots);
  ignored_count = split(getenv("DEVBENCH_CRASH_IGNORE"), ignored);
  const char* at = getenv("DEVBENCH_CRASH_AT");
  crash_at = at ? strtol(at, NULL, 10) : 0;
  const char* file = getenv("DEVBENCH_CRASH_SHARED");
  if (file) map_shared(file);
  if (shared && !at) {
    serves = 1;
    atomic_store(&shared->server, getpid());
    return;
  }
  atexit(write_count);
  if (shared) {
    register_program();
    atexit(unregister_program);
    // The Wine loader starts itself again and needs the library there as well.
    return;
  }
  // The programs it starts (an uninstaller, a setup) count nothing of their own.
  unsetenv("LD_PRELOAD");
}

static int below(const char* path, char folders[][PATH_MAX], int count) {
  for (int i = 0; i < count; ++i) {
    const size_t size = strlen(folders[i]);
    if (strncmp(path, folders[i], size) == 0 && (path[size] == '/' || path[size] == '\0')) return 1;
  }
  return 0;
}

// The absolute name of `path` as a call relative to `dirfd` means it.
static void absolute(int dirfd, const char* path, char* out) {
  char base[PATH_MAX] = "";
  if (path[0] == '/') {
    snprintf(out, PATH_MAX, "%s", path);
    return;
  }
  if (dirfd == AT_FDCWD) {
    if (!getcwd(base, sizeof base)) base[0] = '\0';
  } else {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
    const ssize_t size = readlink(link, base, sizeof base - 1);
    base[size > 0 ? size : 0] = '\0';
  }
  snprintf(out, PATH_MAX, "%s/%s", base, path);
}

// `full` with its folder's symbolic links resolved (the Wine prefix's drive links), or as it is
// when that folder does not exist.
static void resolved(char* full) {
  char* slash = strrchr(full, '/');
  if (!slash || slash == full) return;
  *slash = '\0';
  char folder[PATH_MAX];
  const int found = realpath(full, folder) != NULL;
  *slash = '/';
  if (!found) return;
  const size_t folder_size = strlen(folder);
  const size_t name_size = strlen(slash + 1);
  if (folder_size + 1 + name_size >= PATH_MAX) return;
  memmove(full + folder_size + 1, slash + 1, name_size + 1);
  memcpy(full, folder, folder_size);
  full[folder_size] = '/';
}

static int watched(int dirfd, const char* path) {
  if (!path || root_count == 0) return 0;
  char full[PATH_MAX];
  absolute(dirfd, path, full);
  if (shared && !below(full, roots, root_count)) resolved(full);
  return below(full, roots, root_count) && !below(full, ignored, ignored_count);
}

// The Wine server's side of a kill: the program dies before the step, and the step is refused so
// that it never happens. Returns once the program has no thread left that could ask for more.
static void kill_program(int program, const char* line, size_t size) {
  char name[64];
  snprintf(name, sizeof name, "/proc/%d/fd/2", program);
  int (*real_open)(const char*, int, ...) = dlsym(RTLD_NEXT, "open");
  ssize_t (*real_write)(int, const void*, size_t) = dlsym(RTLD_NEXT, "write");
  int (*real_close)(int) = dlsym(RTLD_NEXT, "close");
  const int output = real_open(name, O_WRONLY | O_APPEND);
  if (output >= 0) {
    real_write(output, line, size);
    real_close(output);
  }
  kill(program, SIGKILL);
  const struct timespec pause = {0, 1000000};
  for (int waited = 0; waited < 30000 && alive(program); ++waited) nanosleep(&pause, NULL);
  atomic_store(&shared->program, 0);
}

// Counts a step; true when it is the one to crash at and the program has been killed before it.
static int step(const char* call, const char* path) {
  int program = 0;
  if (shared) {
    program = atomic_load(&shared->program);
    if (program == 0 || (serves ? !alive(program) : program != getpid())) return 0;
  }
  const long number = atomic_fetch_add(shared ? &shared->steps : &own_steps, 1) + 1;
  const long at = shared ? atomic_load(&shared->crash_at) : crash_at;
  if (at <= 0 || number != at) return 0;
  char line[PATH_MAX + 128];
  const int size =
      snprintf(line, sizeof line, "crash point %ld: %s %s\n", number, call, path ? path : "");
  if (serves) {
    kill_program(program, line, size > 0 ? (size_t)size : 0);
    errno = EIO;
    return 1;
  }
  ssize_t (*real_write)(int, const void*, size_t) = dlsym(RTLD_NEXT, "write");
  real_write(STDERR_FILENO, line, size > 0 ? (size_t)size : 0);
  kill(getpid(), SIGKILL);
  return 1;
}

static int path_step(const char* call, int dirfd, const char* path) {
  return watched(dirfd, path) && step(call, path);
}

// A program under Wine gets its files' descriptors from the Wine server, so what they are is
// asked of the system.
static int looked_up_state(int fd) {
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  if (size <= 0 || path[0] != '/') return 0;
  path[size] = '\0';
  if (!watched(AT_FDCWD, path)) return 0;
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY ? 2 : 1;
}

static int tracked_state(int fd) {
  if (shared && !serves) return fd >= 0 ? looked_up_state(fd) : 0;
  return fd >= 0 && fd < MAX_TRACKED_FD ? atomic_load(&tracked[fd]) : 0;
}

// True when the program has been killed before this step (by the Wine server: refuse it).
static int fd_step(const char* call, int fd, int writing_only) {
  const int state = tracked_state(fd);
  return (state == 2 || (state == 1 && !writing_only)) && step(call, NULL);
}

// The Wine server closes its own copy of a file the program wrote: no step of the program's.
static int close_step(const char* call, int fd) { return !serves && fd_step(call, fd, 1); }

static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int track(int fd, int dirfd, const char* path, int flags) {
  if (fd >= 0 && fd < MAX_TRACKED_FD) {
    atomic_store(&tracked[fd], watched(dirfd, path) ? (writes(flags) ? 2 : 1) : 0);
  }
  return fd;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int open_at(const char* call, int dirfd, const char* path, int flags, mode_t mode) {
  if (writes(flags) && path_step(call, dirfd, path)) return -1;
  return track(REAL(openat)(dirfd, path, flags, mode), dirfd, path, flags);
}

static mode_t mode_of(int flags, va_list args) {
  return (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_at("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_at("open", AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_at("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  return open_at("openat", dirfd, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  return open_at("creat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

static FILE* open_stream(const char* call, const char* path, const char* mode,
                         FILE* (*real)(const char*, const char*)) {
  const int writing = strpbrk(mode, "wa+") != NULL;
  if (writing && path_step(call, AT_FDCWD, path)) return NULL;
  FILE* file = real(path, mode);
  if (file) track(fileno(file), AT_FDCWD, path, writing ? O_WRONLY : O_RDONLY);
  return file;
}

FILE* fopen(const char* path, const char* mode) {
  return open_stream("fopen", path, mode, REAL(fopen));
}

FILE* fopen64(const char* path, const char* mode) {
  return open_stream("fopen", path, mode, REAL(fopen64));
}

int fclose(FILE* file) {
  const int fd = fileno(file);
  close_step("fclose", fd);
  if (fd >= 0 && fd < MAX_TRACKED_FD) atomic_store(&tracked[fd], 0);
  return REAL(fclose)(file);
}

int close(int fd) {
  close_step("close", fd);
  if (fd >= 0 && fd < MAX_TRACKED_FD) atomic_store(&tracked[fd], 0);
  return REAL(close)(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (fd_step("write", fd, 1)) return -1;
  return REAL(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  if (fd_step("pwrite", fd, 1)) return -1;
  return REAL(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  if (fd_step("pwrite", fd, 1)) return -1;
  return REAL(pwrite64)(fd, data, size, offset);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  if (fd_step("sendfile", out, 1)) return -1;
  return REAL(sendfile)(out, in, offset, count);
}

ssize_t sendfile64(int out, int in, off_t* offset, size_t count) {
  if (fd_step("sendfile", out, 1)) return -1;
  return REAL(sendfile64)(out, in, offset, count);
}

ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset, size_t size,
                        unsigned int flags) {
  if (fd_step("copy_file_range", out, 1)) return -1;
  return REAL(copy_file_range)(in, in_offset, out, out_offset, size, flags);
}

int ftruncate(int fd, off_t size) {
  if (fd_step("ftruncate", fd, 1)) return -1;
  return REAL(ftruncate)(fd, size);
}

int ftruncate64(int fd, off_t size) {
  if (fd_step("ftruncate", fd, 1)) return -1;
  return REAL(ftruncate64)(fd, size);
}

int fchmod(int fd, mode_t mode) {
  if (fd_step("fchmod", fd, 1)) return -1;
  return REAL(fchmod)(fd, mode);
}

int fsync(int fd) {
  if (fd_step("fsync", fd, 0)) return -1;
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  if (fd_step("fdatasync", fd, 0)) return -1;
  return REAL(fdatasync)(fd);
}

int sync_file_range(int fd, off_t offset, off_t size, unsigned int flags) {
  if (fd_step("sync_file_range", fd, 0)) return -1;
  return REAL(sync_file_range)(fd, offset, size, flags);
}

int syncfs(int fd) {
  if (fd_step("syncfs", fd, 0)) return -1;
  return REAL(syncfs)(fd);
}

int chmod(const char* path, mode_t mode) {
  if (path_step("chmod", AT_FDCWD, path)) return -1;
  return REAL(chmod)(path, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  if (path_step("fchmodat", dirfd, path)) return -1;
  return REAL(fchmodat)(dirfd, path, mode, flags);
}

int rename(const char* from, const char* to) {
  if ((watched(AT_FDCWD, from) || watched(AT_FDCWD, to)) && step("rename", to)) return -1;
  return REAL(rename)(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if ((watched(from_dir, from) || watched(to_dir, to)) && step("renameat", to)) return -1;
  return REAL(renameat)(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if ((watched(from_dir, from) || watched(to_dir, to)) && step("renameat2", to)) return -1;
  return REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  if (path_step("link", AT_FDCWD, to)) return -1;
  return REAL(link)(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  if (path_step("linkat", to_dir, to)) return -1;
  return REAL(linkat)(from_dir, from, to_dir, to, flags);
}

int symlink(const char* target, const char* path) {
  if (path_step("symlink", AT_FDCWD, path)) return -1;
  return REAL(symlink)(target, path);
}

int unlink(const char* path) {
  if (path_step("unlink", AT_FDCWD, path)) return -1;
  return REAL(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  if (path_step("unlinkat", dirfd, path)) return -1;
  return REAL(unlinkat)(dirfd, path, flags);
}

int remove(const char* path) {
  if (path_step("remove", AT_FDCWD, path)) return -1;
  return REAL(remove)(path);
}

int rmdir(const char* path) {
  if (path_step("rmdir", AT_FDCWD, path)) return -1;
  return REAL(rmdir)(path);
}

int mkdir(const char* path, mode_t mode) {
  if (path_step("mkdir", AT_FDCWD, path)) return -1;
  return REAL(mkdir)(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  if (path_step("mkdirat", dirfd, path)) return -1;
  return REAL(mkdirat)(dirfd, path, mode);
}
