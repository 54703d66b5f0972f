// Resource numbers of the windowed host.
#pragma once

// Resource numbers for the windowed host: two menu bars, the commands for navigation, file
// operations, view modes and sort orders, and two name strings, each with its own value.
#define IDM_BAR_ZH 101
#define IDM_BAR_EN 102

#define IDC_UP 40001
#define IDC_OPEN 40002
#define IDC_COPY 40003
#define IDC_CUT 40004
#define IDC_PASTE 40005
#define IDC_DELETE 40006
#define IDC_RENAME 40007
#define IDC_NEWFOLDER 40008
#define IDC_VIEW_DETAILS 40010
#define IDC_VIEW_ICONS 40011
#define IDC_VIEW_SMALL 40012
#define IDC_VIEW_THUMBNAILS 40013
#define IDC_SORT_NAME 40020
#define IDC_SORT_SIZE 40021
#define IDC_SORT_DATE 40022
#define IDC_SORT_TYPE 40023

#define IDS_NAME_ZH 200
#define IDS_NAME_EN 210
