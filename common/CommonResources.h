// Resource ids of the support library's own texts, included in every deliverable's resources.
// These texts are fixed (never translated): they are loaded from the module itself.
#pragma once

#define IDS_COMMON_ERROR_TITLE 60000
#define IDS_EDIT_UNDO 60001
#define IDS_EDIT_CUT 60002
#define IDS_EDIT_COPY 60003
#define IDS_EDIT_PASTE 60004
#define IDS_EDIT_CLEAR 60005
#define IDS_EDIT_SELECT_ALL 60006
