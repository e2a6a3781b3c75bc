#include "matrix/mat_index.h"

int32_t index_target_mode = 0;
char index_target_name[7] = {};
int32_t index_target_length = 0;
int32_t index_target_dir = 0;
Value *index_held_value = nullptr;
int32_t index_row = 0;
int32_t index_column = 0;
bool index_list_flag = false;
IndexPathStep *index_list_path = nullptr;
int32_t index_list_path_count = 0;
int32_t index_return_menu = -1;
bool edit_element_shown = false;
int32_t list_view_top = -1;
int32_t index_view_left_column = -1;
