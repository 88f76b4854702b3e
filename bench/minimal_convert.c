/* The least program that does the batch conversion's reads and writes: the
 * name from standard input up to a carriage return, NAME.pal read, 256
 * entries of three numbers turned into bytes, NAME.BPA written with 770
 * bytes, and the same report text on standard output. The baseline for
 * bench/batch_bench.py. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
  char name[256];
  size_t n = 0;
  int c;
  while ((c = getchar()) != EOF && c != '\r' && n + 1 < sizeof name) name[n++] = (char)c;
  name[n] = 0;

  char path[300];
  snprintf(path, sizeof path, "%s.pal", name);
  FILE* in = fopen(path, "rb");
  if (!in) return 53;
  char line[512];
  for (int i = 0; i < 3; ++i)
    if (!fgets(line, sizeof line, in)) return 62;
  unsigned char out[770];
  for (int k = 0; k < 256; ++k) {
    if (!fgets(line, sizeof line, in)) return 62;
    char* p = line;
    for (int j = 0; j < 3; ++j) out[3 * k + j] = (unsigned char)strtol(p, &p, 10);
  }
  fclose(in);
  out[768] = '\r';
  out[769] = '\n';

  char upper[256];
  for (size_t i = 0; i <= n; ++i) upper[i] = (char)toupper((unsigned char)name[i]);
  snprintf(path, sizeof path, "%s.BPA", upper);
  FILE* f = fopen(path, "wb");
  if (!f || fwrite(out, 1, sizeof out, f) != sizeof out || fclose(f) != 0) return 61;
  printf(
      "%80s\r\n%35sVELDRASK\r\n\r\n JASC palette filename (without extention)? %s\r\n\r\n"
      " Done, Saved as %s.BPA\r\n Rename it to BLOOD.PAL before adding it to the BLOOD.RFF\r\n\r\n"
      " Press any key to exit...\r\n",
      "", "", name, upper);
  return 0;
}
