// Resource ids of the gallery program.
#pragma once

#define IDD_GALLERY 100
#define IDC_GALLERY_LABEL 101
#define IDC_GALLERY_EDIT 102
#define IDC_GALLERY_PROGRESS 103
#define IDC_GALLERY_LINK 104
#define IDC_GALLERY_OK 105
#define IDC_GALLERY_CANCEL 106
#define IDM_GALLERY 200
#define IDC_GALLERY_ABOUT 201
