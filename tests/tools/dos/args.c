/* ARGS.COM, built with Debian's bcc (bcc -Md): a board utility written in C,
   as the board's own could be. It writes each argument it was given, in
   brackets, one a line, to C:\ARGS.TXT, says how many on its standard
   output and ends with errorlevel 0 (2 when the file cannot be written).
   K&R C, as bcc takes it. */
#include <stdio.h>
int main(argc, argv) int argc; char **argv; {
  FILE *f; int i;
  f = fopen("C:\\ARGS.TXT", "w");
  if (!f) return 2;
  for (i = 1; i < argc; i++) fprintf(f, "[%s]\n", argv[i]);
  fclose(f);
  printf("wrote %d arguments\n", argc - 1);
  return 0;
}
