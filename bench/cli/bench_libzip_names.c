/* bench_libzip_names DIR...: opens every *.zip of the folders in turn and reads the name
   and the time of each member with libzip. Prints the number of members. */
#include <dirent.h>
#include <stdio.h>
#include <string.h>
#include <zip.h>

int main(int argc, char **argv)
{
    long long members = 0;
    for (int a = 1; a < argc; ++a) {
        DIR *d = opendir(argv[a]);
        if (!d)
            continue;
        struct dirent *e;
        char path[4096];
        while ((e = readdir(d))) {
            const size_t n = strlen(e->d_name);
            if (n < 4 || strcmp(e->d_name + n - 4, ".zip") != 0)
                continue;
            snprintf(path, sizeof path, "%s/%s", argv[a], e->d_name);
            int err = 0;
            zip_t *z = zip_open(path, ZIP_RDONLY, &err);
            if (!z)
                continue;
            const zip_int64_t count = zip_get_num_entries(z, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                zip_stat_t st;
                if (zip_stat_index(z, (zip_uint64_t)i, 0, &st) == 0 && st.name)
                    ++members;
            }
            zip_discard(z);
        }
        closedir(d);
    }
    printf("%lld\n", members);
    return 0;
}
