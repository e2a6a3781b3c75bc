#include "display/print_commands.h"

int print_prx_count = 0;
int print_prstk_count = 0;

ErrorCode cmd_prx() {
    print_prx_count++;
    return 0;
}

ErrorCode cmd_prstk() {
    print_prstk_count++;
    return 0;
}
