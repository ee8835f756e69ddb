/* The plainest way to turn a result into the program's HTML table: the whole result read with
   mysql_store_result, as the program reads it, and written with stdio. Whatever the program
   spends above this is its own.
   Usage: store_result_table SOCKET DATABASE STATEMENT > FILE */
#include <mysql.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s SOCKET DATABASE STATEMENT\n", argv[0]);
        return 2;
    }
    MYSQL *db = mysql_init(NULL);
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "cp1251");
    if (!mysql_real_connect(db, NULL, "root", NULL, argv[2], 0, argv[1], 0) ||
        mysql_real_query(db, argv[3], strlen(argv[3])) != 0) {
        fprintf(stderr, "%s\n", mysql_error(db));
        return 1;
    }
    MYSQL_RES *result = mysql_store_result(db);
    if (!result) {
        fprintf(stderr, "%s\n", mysql_error(db));
        return 1;
    }
    unsigned int columns = mysql_num_fields(result);
    fputs("<table border=1>", stdout);
    MYSQL_ROW row;
    while ((row = mysql_fetch_row(result)) != NULL) {
        unsigned long *lengths = mysql_fetch_lengths(result);
        fputs("<tr>", stdout);
        for (unsigned int i = 0; i < columns; i++) {
            fputs("<td>", stdout);
            if (row[i])
                fwrite(row[i], 1, lengths[i], stdout);
            fputs("</td>", stdout);
        }
        fputs("</tr>", stdout);
    }
    fputs("</table>", stdout);
    mysql_free_result(result);
    mysql_close(db);
    return fflush(stdout) != 0 || ferror(stdout) ? 1 : 0;
}
