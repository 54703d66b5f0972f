// Resource ids of the support library's tests.
#pragma once

// Strings are in the 100s, the test dialog and its controls in the 200s, the menu bar and its
// items in the 300s, and one bitmap at 400.
#define IDS_TEST_TEXT 100
#define IDS_TEST_LONG 101
#define IDS_TEST_FORMAT 102
#define IDD_TEST_DIALOG 200
#define IDC_TEST_EDIT 201
#define IDC_TEST_PROGRESS 202
#define IDC_TEST_LINK 203
#define IDC_TEST_BUTTON_A 210
#define IDC_TEST_BUTTON_B 211
#define IDC_TEST_LIST 212
#define IDM_TEST_BAR 300
#define IDM_TEST_ONE_KEY 301
#define IDC_TEST_MENU_ITEM 310
#define IDB_TEST_STRIP 400
