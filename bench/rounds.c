/* Times whole commands side by side for the benchmark script.
 *   rounds ROUNDS DIR OUT COMMAND...
 * Each COMMAND is one argument, its words split at spaces; it runs in DIR with
 * standard output to /dev/null, or to this program's own standard output
 * when it starts with '@' (a terminal run), or into the file a last word
 * ">FILE" names (made anew by each run). Every command runs once to warm
 * up, then ROUNDS rounds run each command once, in a new random order every
 * round, so a slow spell of the machine falls on all alike. OUT ('-' for
 * standard error) gets one line per round with the wall times in microseconds
 * in the order the commands were given, then a line "rss" with each
 * command's largest resident set in KiB. A failed command stops everything
 * with exit code 1.
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_COMMANDS 8
#define MAX_WORDS 16

extern char** environ;

struct Command {
  char* Words[MAX_WORDS + 1];
  int Inherit;
  const char* Output; /* the file standard output goes into, or NULL */
  long PeakKb;
};

static struct Command Commands[MAX_COMMANDS];

static long long NowUs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000;
}

static void Split(struct Command* command, char* text) {
  command->Inherit = text[0] == '@';
  if (command->Inherit) ++text;
  int count = 0;
  for (char* word = strtok(text, " "); word != NULL && count < MAX_WORDS; word = strtok(NULL, " ")) {
    if (word[0] == '>' && word[1] != '\0') {
      command->Output = word + 1;
    } else {
      command->Words[count++] = word;
    }
  }
  command->Words[count] = NULL;
}

/* Runs one command to its end; returns its wall time in microseconds. */
static long long Run(struct Command* command, int devNull) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (command->Output != NULL) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command->Output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (!command->Inherit) {
    posix_spawn_file_actions_adddup2(&actions, devNull, STDOUT_FILENO);
  }
  long long start = NowUs();
  pid_t pid;
  if (posix_spawnp(&pid, command->Words[0], &actions, NULL, command->Words, environ) != 0) {
    fprintf(stderr, "rounds: cannot start %s\n", command->Words[0]);
    exit(1);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) exit(1);
  long long took = NowUs() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "rounds: %s failed (status %d)\n", command->Words[0], status);
    exit(1);
  }
  if (usage.ru_maxrss > command->PeakKb) command->PeakKb = usage.ru_maxrss;
  return took;
}

int main(int argc, char** argv) {
  if (argc < 5 || argc - 4 > MAX_COMMANDS) {
    fprintf(stderr, "usage: rounds ROUNDS DIR OUT COMMAND...\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  int count = argc - 4;
  if (chdir(argv[2]) != 0) {
    perror(argv[2]);
    return 1;
  }
  FILE* out = strcmp(argv[3], "-") == 0 ? stderr : fopen(argv[3], "w");
  if (out == NULL) {
    perror(argv[3]);
    return 1;
  }
  int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
  for (int i = 0; i < count; ++i) Split(&Commands[i], argv[4 + i]);
  srand((unsigned)(NowUs() ^ getpid()));

  for (int i = 0; i < count; ++i) Run(&Commands[i], devNull);
  for (int r = 0; r < rounds; ++r) {
    int order[MAX_COMMANDS];
    long long took[MAX_COMMANDS];
    for (int i = 0; i < count; ++i) order[i] = i;
    for (int i = count - 1; i > 0; --i) {
      int j = rand() % (i + 1);
      int swap = order[i];
      order[i] = order[j];
      order[j] = swap;
    }
    for (int i = 0; i < count; ++i) took[order[i]] = Run(&Commands[order[i]], devNull);
    for (int i = 0; i < count; ++i) fprintf(out, i == 0 ? "%lld" : " %lld", took[i]);
    fprintf(out, "\n");
  }
  fprintf(out, "rss");
  for (int i = 0; i < count; ++i) fprintf(out, " %ld", Commands[i].PeakKb);
  fprintf(out, "\n");
  return fclose(out) == 0 ? 0 : 1;
}
