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
//
// Before the kill one line goes to standard error: the step's number, its call and its path.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#define MAX_TRACKED_FD 4096
#define MAX_FOLDERS 8

static char roots[MAX_FOLDERS][PATH_MAX];
static int root_count;
static char ignored[MAX_FOLDERS][PATH_MAX];
static int ignored_count;
static long crash_at;
static atomic_long steps;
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
  fprintf(out, "%ld\n", atomic_load(&steps));
  fclose(out);
}

__attribute__((constructor)) static void setup(void) {
  root_count = split(getenv("DEVBENCH_CRASH_ROOTS"), roots);
  ignored_count = split(getenv("DEVBENCH_CRASH_IGNORE"), ignored);
  const char* at = getenv("DEVBENCH_CRASH_AT");
  crash_at = at ? strtol(at, NULL, 10) : 0;
  atexit(write_count);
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

static int watched(int dirfd, const char* path) {
  if (!path || root_count == 0) return 0;
  char full[PATH_MAX];
  absolute(dirfd, path, full);
  return below(full, roots, root_count) && !below(full, ignored, ignored_count);
}

static void step(const char* call, const char* path) {
  const long number = atomic_fetch_add(&steps, 1) + 1;
  if (crash_at <= 0 || number != crash_at) return;
  char line[PATH_MAX + 128];
  const int size =
      snprintf(line, sizeof line, "crash point %ld: %s %s\n", number, call, path ? path : "");
  ssize_t (*real_write)(int, const void*, size_t) = dlsym(RTLD_NEXT, "write");
  real_write(STDERR_FILENO, line, size > 0 ? (size_t)size : 0);
  kill(getpid(), SIGKILL);
}

static void path_step(const char* call, int dirfd, const char* path) {
  if (watched(dirfd, path)) step(call, path);
}

static int tracked_state(int fd) {
  return fd >= 0 && fd < MAX_TRACKED_FD ? atomic_load(&tracked[fd]) : 0;
}

static void fd_step(const char* call, int fd, int writing_only) {
  const int state = tracked_state(fd);
  if (state == 2 || (state == 1 && !writing_only)) step(call, NULL);
}

static int writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }

static int track(int fd, int dirfd, const char* path, int flags) {
  if (fd >= 0 && fd < MAX_TRACKED_FD) {
    atomic_store(&tracked[fd], watched(dirfd, path) ? (writes(flags) ? 2 : 1) : 0);
  }
  return fd;
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int open_at(const char* call, int dirfd, const char* path, int flags, mode_t mode) {
  if (writes(flags)) path_step(call, dirfd, path);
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
  if (writing) path_step(call, AT_FDCWD, path);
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
  fd_step("fclose", fd, 1);
  if (fd >= 0 && fd < MAX_TRACKED_FD) atomic_store(&tracked[fd], 0);
  return REAL(fclose)(file);
}

int close(int fd) {
  fd_step("close", fd, 1);
  if (fd >= 0 && fd < MAX_TRACKED_FD) atomic_store(&tracked[fd], 0);
  return REAL(close)(fd);
}

ssize_t write(int fd, const void* data, size_t size) {
  fd_step("write", fd, 1);
  return REAL(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  fd_step("pwrite", fd, 1);
  return REAL(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
  fd_step("pwrite", fd, 1);
  return REAL(pwrite64)(fd, data, size, offset);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t count) {
  fd_step("sendfile", out, 1);
  return REAL(sendfile)(out, in, offset, count);
}

ssize_t sendfile64(int out, int in, off_t* offset, size_t count) {
  fd_step("sendfile", out, 1);
  return REAL(sendfile64)(out, in, offset, count);
}

ssize_t copy_file_range(int in, off_t* in_offset, int out, off_t* out_offset, size_t size,
                        unsigned int flags) {
  fd_step("copy_file_range", out, 1);
  return REAL(copy_file_range)(in, in_offset, out, out_offset, size, flags);
}

int ftruncate(int fd, off_t size) {
  fd_step("ftruncate", fd, 1);
  return REAL(ftruncate)(fd, size);
}

int ftruncate64(int fd, off_t size) {
  fd_step("ftruncate", fd, 1);
  return REAL(ftruncate64)(fd, size);
}

int fchmod(int fd, mode_t mode) {
  fd_step("fchmod", fd, 1);
  return REAL(fchmod)(fd, mode);
}

int fsync(int fd) {
  fd_step("fsync", fd, 0);
  return REAL(fsync)(fd);
}

int fdatasync(int fd) {
  fd_step("fdatasync", fd, 0);
  return REAL(fdatasync)(fd);
}

int sync_file_range(int fd, off_t offset, off_t size, unsigned int flags) {
  fd_step("sync_file_range", fd, 0);
  return REAL(sync_file_range)(fd, offset, size, flags);
}

int syncfs(int fd) {
  fd_step("syncfs", fd, 0);
  return REAL(syncfs)(fd);
}

int chmod(const char* path, mode_t mode) {
  path_step("chmod", AT_FDCWD, path);
  return REAL(chmod)(path, mode);
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  path_step("fchmodat", dirfd, path);
  return REAL(fchmodat)(dirfd, path, mode, flags);
}

int rename(const char* from, const char* to) {
  if (watched(AT_FDCWD, from) || watched(AT_FDCWD, to)) step("rename", to);
  return REAL(rename)(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (watched(from_dir, from) || watched(to_dir, to)) step("renameat", to);
  return REAL(renameat)(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if (watched(from_dir, from) || watched(to_dir, to)) step("renameat2", to);
  return REAL(renameat2)(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  path_step("link", AT_FDCWD, to);
  return REAL(link)(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  path_step("linkat", to_dir, to);
  return REAL(linkat)(from_dir, from, to_dir, to, flags);
}

int symlink(const char* target, const char* path) {
  path_step("symlink", AT_FDCWD, path);
  return REAL(symlink)(target, path);
}

int unlink(const char* path) {
  path_step("unlink", AT_FDCWD, path);
  return REAL(unlink)(path);
}

int unlinkat(int dirfd, const char* path, int flags) {
  path_step("unlinkat", dirfd, path);
  return REAL(unlinkat)(dirfd, path, flags);
}

int remove(const char* path) {
  path_step("remove", AT_FDCWD, path);
  return REAL(remove)(path);
}

int rmdir(const char* path) {
  path_step("rmdir", AT_FDCWD, path);
  return REAL(rmdir)(path);
}

int mkdir(const char* path, mode_t mode) {
  path_step("mkdir", AT_FDCWD, path);
  return REAL(mkdir)(path, mode);
}

int mkdirat(int dirfd, const char* path, mode_t mode) {
  path_step("mkdirat", dirfd, path);
  return REAL(mkdirat)(dirfd, path, mode);
}
