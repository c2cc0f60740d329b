/* ARGS.COM, built with Debian's bcc (bcc -Md): a board utility written in C,
   as the board's own could be. It writes each argument it was given, in
   brackets, one a line, to C:\ARGS.TXT, and says how many on its standard
   output. Called as the text utility is (FILE /I:N "TEXT"), it then sets
   record N's text in FILE, keeping the record's colour byte, as a board's
   own utility would. It ends with errorlevel 0; 2 when C:\ARGS.TXT cannot
   be written, 3 when FILE cannot be changed. K&R C, as bcc takes it. */
#include <stdio.h>

#define RECORD 80

/* The record number of a /I:N switch, or -1. */
long record_of(s) char *s; {
  long n = 0;
  if (s[0] != '/' || (s[1] != 'i' && s[1] != 'I') || s[2] != ':' || !s[3]) return -1L;
  for (s += 3; *s; s++) {
    if (*s < '0' || *s > '9') return -1L;
    n = n * 10 + (*s - '0');
  }
  return n;
}

/* Through DOS's handles, not stdio: bcc's fseek and ftell do not reach past
   32 KB, where record 418 is. Its lseek does, but gives back only the low
   16 bits of where it got to, so only the write is checked. */
int set_text(file, record, text) char *file; long record; char *text; {
  char line[RECORD - 1];
  int fd, i, n;
  long at;
  n = strlen(text);
  /* The text as the command line quotes it. */
  if (n >= 2 && text[0] == '"' && text[n - 1] == '"') { text++; n -= 2; }
  for (i = 0; i < RECORD - 1; i++) line[i] = i < n ? text[i] : ' ';
  fd = open(file, 2);
  if (fd < 0) return 3;
  at = record * RECORD + 1L;
  lseek(fd, at, 0);
  if (write(fd, line, RECORD - 1) != RECORD - 1) {
    close(fd);
    return 3;
  }
  if (close(fd) != 0) return 3;
  return 0;
}

int main(argc, argv) int argc; char **argv; {
  FILE *f; int i; long record;
  f = fopen("C:\\ARGS.TXT", "w");
  if (!f) return 2;
  for (i = 1; i < argc; i++) fprintf(f, "[%s]\n", argv[i]);
  fclose(f);
  printf("wrote %d arguments\n", argc - 1);
  if (argc == 4 && (record = record_of(argv[2])) >= 0L) return set_text(argv[1], record, argv[3]);
  return 0;
}
