/* bench_read_member ARCHIVE MEMBER: reads the member once to its end, in blocks. */
#include <stdio.h>
#include <zip.h>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    int err = 0;
    zip_t *z = zip_open(argv[1], ZIP_RDONLY, &err);
    if (!z)
        return 1;
    zip_file_t *f = zip_fopen(z, argv[2], ZIP_FL_NOCASE);
    if (!f)
        return 1;
    static char block[256 * 1024];
    long long total = 0;
    zip_int64_t n;
    while ((n = zip_fread(f, block, sizeof block)) > 0)
        total += n;
    zip_fclose(f);
    zip_discard(z);
    printf("%lld\n", total);
    return n < 0;
}
