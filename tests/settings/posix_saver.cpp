// The slow saver on a POSIX system: a child process holding an fcntl lock.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "slowsaver.h"

SlowSaver::SlowSaver(const std::string& record, int holdMs) {
  int ready[2];
  if (pipe(ready) != 0) return;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open("MUSTERLY.CFG", O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || fcntl(fd, F_SETLKW, &lock) != 0) _exit(1);
    if (pwrite(fd, record.data(), 40, 0) != 40) _exit(1);
    if (write(ready[1], "x", 1) != 1) _exit(1);
    usleep(static_cast<useconds_t>(holdMs) * 1000);
    if (pwrite(fd, record.data() + 40, record.size() - 40, 40) != static_cast<ssize_t>(record.size() - 40)) _exit(1);
    _exit(0);
  }
  char byte;
  close(ready[1]);
  if (pid > 0 && read(ready[0], &byte, 1) == 1) Process = pid;
  close(ready[0]);
}

int SlowSaver::Wait() {
  int status = -1;
  waitpid(static_cast<pid_t>(Process), &status, 0);
  return status;
}
