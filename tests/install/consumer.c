/* A C program using the installed library: prints what QPRINT put on the
 * screen, the first file FINDFIRSTF lists, and the CRC of "123456789". */
#include <stdio.h>
#include <string.h>

#include <qbcall/qbcall.h>

/* Takes the directory for drive C from the first argument, or the current one without it. Exit
   code 2 means no session could be made and 3 that QPRINT was refused; results of the later calls
   are printed, not checked. */
int main(int argc, char** argv) {
    qbcall_config config;
    qbcall_config_init(&config);
    config.drive_c = argc > 1 ? argv[1] : ".";
    qbcall_session* s = NULL;
    if (qbcall_session_new(&config, &s) != QBCALL_OK) return 2;

    uint16_t text, row, column, spec, attr, status, name, length, data, high, low;
    qbcall_new_string(s, "Hello from C", 12, &text);
    qbcall_new_integer(s, 2, &row);
    qbcall_new_integer(s, 5, &column);
    if (QPRINT(s, text, row, column) != QBCALL_OK) return 3;
    uint8_t ch, at;
    qbcall_screen_cell(s, 2, 5, &ch, &at);
    char line[81];
    char screen[4096];
    qbcall_screen_text(s, screen, sizeof screen, NULL);
    /* The text is copied from a screen whose rows take 81 bytes, 80 characters and one more. Row 2
       therefore starts at 81, and column 5, counted from 1, is 4 further on. */
    memcpy(line, screen + 81 + 4, 12);
    line[12] = '\0';
    printf("screen: %s (%c)\n", line, ch);

    /* The length 6 counts the five characters of the pattern and the explicit zero byte that ends
       it. */
    qbcall_new_string(s, "*.TXT\0", 6, &spec);
    qbcall_new_integer(s, 0, &attr);
    qbcall_new_integer(s, 0, &status);
    qbcall_new_string(s, "            ", 12, &name);
    qbcall_new_integer(s, 0, &length);
    FINDFIRSTF(s, spec, attr, status);
    GETNAMEF(s, name, length);
    int16_t n;
    qbcall_get_integer(s, length, &n);
    char found[13];
    qbcall_get_string(s, name, found, sizeof found, NULL);
    /* Cuts the blank-padded name to its reported length. Only 1 to 12 fit as an index that leaves
       room for the terminator in 13 bytes; other values give an empty name. */
    found[n > 0 && n < 13 ? n : 0] = '\0';
    printf("file: %s\n", found);

    qbcall_new_string(s, "123456789", 9, &data);
    qbcall_new_integer(s, 0, &high);
    qbcall_new_integer(s, 0, &low);
    uint16_t offsets[3] = {data, high, low};
    qbcall_call(s, "CRC", offsets, 3);
    int16_t h, l;
    qbcall_get_integer(s, high, &h);
    qbcall_get_integer(s, low, &l);
    printf("crc: %02X%02X\n", h, l);

    printf("bad name: %d, bad count: %d, null: %d\n", qbcall_call(s, "NOSUCH", offsets, 3),
           qbcall_call(s, "CRC", offsets, 2), qbcall_call(NULL, "CRC", offsets, 3));
    qbcall_session_free(s);
    return 0;
}
