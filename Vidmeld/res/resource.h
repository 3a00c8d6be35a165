// Resource ids of the program and its language modules. Every language
// module uses these same ids; the English script (Vidmeld.rc) holds the
// program's own resources.
#pragma once

// Dialogs.
#define IDD_ABOUTBOX            100
#define IDD_QOREDITOR_DIALOG    102
#define IDD_TIPDLG              141
#define IDD_TIMELINE            142
#define IDD_PLAYWIN             183
// The players: the media host and the recording player inside the
// preview pane, the unused control bar, the media preview dialog with its
// "Catch" button, and the picture behind the pane's transport buttons.
#define IDD_PREVIEWMEDIA        190
#define IDD_PLAYERWIN           195
#define IDD_FFPLAYWIN           196
#define IDD_PLAYCTRL            349
#define IDC_PREVIEW_CATCH       1242
#define IDP_PLAY_BUTTON         345
#define IDC_PLAYWIN_NEXT        1120
#define IDC_PLAYWIN_PREV        1121
#define IDC_PLAYWIN_PREVCLIP    1122
#define IDC_PLAYWIN_NEXTCLIP    1123
#define IDC_PLAYWIN_PLAY        1124
#define IDC_PLAYWIN_FIRST       1125
#define IDC_PLAYWIN_LAST        1126
#define IDD_DATAMAN             184
#define IDD_HELPTIP             187
#define IDD_PLAYSURVEY          252
#define IDD_PROGRESS            253
#define IDD_LANGSEL             378
#define IDD_DRAWINGOBJ          430
#define IDD_STATUS              431
#define IDD_TIMELINEPOSTIP      353
#define IDD_TRANSPARENCY        367
#define IDD_SEARCHPARAM         377

// Menus.
#define IDR_MAINMENU            297

// Commands of the main menu.
#define ID_PROJECT_NEW          32771
#define ID_PROJECT_OPEN         32772
#define ID_PROJECT_RECENT       32773
#define ID_PROJECT_SAVE         32774
#define ID_PROJECT_SAVEAS       32775
#define ID_PRODUCE_SHARE        32777
#define ID_EXPORT_AUDIO         32780
#define ID_EXPORT_FRAME         32781
#define ID_APP_EXIT_MAIN        32786
#define ID_HELP_FILE            32992
#define ID_HELP_WELCOME         32993
#define ID_HELP_STARTPROJECT    32994
#define ID_HELP_LEARNING        32995
#define ID_HELP_BROWSEVIDEO     32996
#define ID_HELP_SUPPORT         32997
#define ID_HELP_UPDATES         32998
#define ID_HELP_WEBHOME         32999
#define ID_HELP_RESETTIPS       33000
#define ID_HELP_ABOUT           33001

// The program's icon and its PNG skin pictures (type "png").
#define IDR_MAINFRAME           128
#define IDP_CAPTION_CREATE      313
#define IDP_CAPTION_NEW         314
#define IDP_CAPTION_OPEN        315
#define IDP_CAPTION_SAVE        316
#define IDP_CAPTION_HELP        317
#define IDP_CAPTION_WEB         318
#define IDP_CAPTION_MENU        321
#define IDP_LIBRARY_ITEM        327
#define IDP_LIBRARY_SOUND       328
#define IDP_SMALL_LIGHT         329
#define IDP_SMALL_DARK          330
#define IDP_SMALL_BLUE          331
#define IDP_LIST_ICON_HOT       347
#define IDP_LIST_ICON           348
#define IDP_LOGO                362
#define IDP_CANVAS              367
#define IDP_GALLERY             376

// Controls of the dialogs.
#ifndef IDC_STATIC
#define IDC_STATIC              (-1)
#endif
#define IDC_ABOUT_PRODUCT       1001
#define IDC_ABOUT_VERSION       1002
#define IDC_SEARCH_TEXT         1016
#define IDC_LANG_LIST           1026
#define IDC_PROGRESS_BAR        1151
#define IDC_PROGRESS_STATUS     1152
#define IDC_PROGRESS_PERCENT    1153
#define IDC_TIP_OK              1226
#define IDC_TIP_CANCEL          1227
#define IDC_TIP_NOTIPS          1238
#define IDC_TRANSPARENCY_SLIDER 1244

// Skin bitmaps: the bitmap slider's thumb strip (normal, hot and pressed
// frames of 6 x 12) and its two channel strips (100 x 15), the tree list's
// item images (16 x 16, white masked) and its header's sort marks (16 x 16,
// black masked).
#define IDB_SLIDER_THUMB        131
#define IDB_SLIDER_CHANNEL      132
#define IDB_SLIDER_FILLED       133
#define IDB_TREE_ITEMS          191
#define IDB_HEADER_SORT         192

// Strings.
#define IDS_ABOUT_MENU          101
#define IDS_ABOUT_PRODUCT       102
#define IDS_ABOUT_VERSION       103
#define IDS_SELECT_ITEM         110
#define IDS_SELECT_LAYER        111
#define IDS_CONFIRM_EXIT        112
#define IDS_INITIALIZING        113
#define IDS_KIND_VIDEO          104
#define IDS_KIND_AUDIO          105
#define IDS_KIND_IMAGE          106
#define IDS_UNTITLED            109
#define IDS_MAIN_MENU           185
#define IDS_BOX_OK              207
#define IDS_BOX_CANCEL          208
#define IDS_BOX_YES             209
#define IDS_BOX_NO              210
#define IDS_PROJECT_PREFIX      217
#define IDS_TRANSPARENCY        233
// The quiz window's three buttons.
#define IDS_PREV_QUESTION       135
#define IDS_NEXT_QUESTION       136
#define IDS_COMMIT_ANSWER       137
#define IDS_LANG_FIRST          380 // the eight language names of the chooser

// The timeline pane: its edit menu and commands, its toolbar and eye
// pictures, its hidden buttons; the rename, colour and position pickers
// and the dialogs that nothing opens.
#define IDR_COMMON_EDIT         167
#define ID_TL_CUT               32815
#define ID_TL_COPY              32816
#define ID_TL_PASTE             32817
#define ID_TL_REMOVE            32818
#define ID_TL_SPLIT             32820
#define ID_TL_CROP              32821
#define ID_TL_UNUSED1           32822
#define ID_TL_CLIPSETTINGS      33010
#define ID_TL_UNUSED2           33011
#define ID_TL_UNUSED3           33012
#define ID_TL_UNUSED4           33013
#define ID_TL_UNUSED5           33122
#define ID_TL_DELETELAYER       33123
#define ID_TL_RENAME            33124
#define ID_TL_LOCK              33125
#define ID_TL_SELECTTRACK       33126
#define ID_TL_MOVEUP            33127
#define ID_TL_MOVEDOWN          33128
#define ID_TL_LAYERSTYLES       33175
#define IDP_TL_CUT              299
#define IDP_TL_SETTINGS         301
#define IDP_TL_PASTE            302
#define IDP_TL_COPY             303
#define IDP_TL_DELETE           304
#define IDP_TL_REDO             305
#define IDP_TL_UNDO             307
#define IDP_TL_END              310
#define IDP_TL_ZOOMIN           311
#define IDP_TL_ZOOMOUT          312
#define IDP_TL_EYE              335
#define IDP_TL_SPLIT            340
#define IDP_TL_START            341
#define IDP_TL_MARKER           343
#define IDC_TL_UNDO             1057
#define IDC_TL_REDO             1058
#define IDC_TL_CUT              1059
#define IDC_TL_COPY             1060
#define IDC_TL_PASTE            1061
#define IDC_TL_SPLIT            1062
#define IDC_TL_ZOOMOUT          1063
#define IDC_TL_ZOOMIN           1064
#define IDD_WELCOME             143
#define IDD_RENAME              194
#define IDD_QORSLIDERCTRL       269
#define IDD_SELECTDIRECTION     276
#define IDD_SELECTCOLOR         277
#define IDD_PICKCOLOR           278
#define IDC_RENAME_OLD          1078
#define IDC_RENAME_NEW          1079
#define IDC_SELCOLOR_SEL        1180
#define IDC_SELCOLOR_PICK       1181
#define IDC_WELCOME_SHOWAGAIN   1005
#define IDC_WELCOME_CLOSE       6588
#define IDC_WELCOME_RECORD      6589
#define IDC_WELCOME_DUB         6590
#define IDC_WELCOME_PPT         6591
#define IDC_WELCOME_IMPORT      6592
#define IDS_NO_FIELD_DATA       114
#define IDS_RENAME              155
#define IDS_SELECT_MEDIA        172
#define IDS_PICK_COLOR_HINT     224

// The task-page container with its page chooser, the thumbnail pickers
// and the clip bin: templates, the clip bin's menu and commands, its
// buttons and list, its pictures and texts; the templates of the pages
// that stand in until their own windows land.
#define IDD_CLIPBIN             129
#define IDD_MEDIALIB            130
#define IDD_DATAMANFUNC         189
#define IDD_SELECT              271
#define IDD_SELECT_MODAL        360
#define IDD_TOOLS               414
#define IDD_IMAGEFILTER         429
#define IDR_CLIP_MENU           176
#define ID_CLIP_IMPORT          32782
#define ID_CLIP_REMOVE          32819
#define ID_CLIP_ADDTOLAYERS     33046
#define ID_CLIP_CATCHFRAME      33047
#define ID_CLIP_ADDTOLIBRARY    33049
#define ID_CLIP_PROPERTIES      33050
#define ID_CLIP_RECORDVOICE     33164
#define ID_CLIP_RECORDSCREEN    33165
#define ID_CLIP_WEBCAM          33166
#define ID_CLIP_CATCHSCREEN     33173
#define IDC_CLIP_RECORDSCREEN   1027
#define IDC_CLIP_RECORDVOICE    1029
#define IDC_CLIP_WEBCAM         1223
#define IDC_CLIP_LIST           6510
#define IDP_CLIP_AUDIO          322
#define IDP_CLIP_IMPORT         336
#define IDP_CLIP_ADDTOLAYERS    338
#define IDP_CLIP_REMOVE         344
#define IDS_COLUMN_NAME         120
#define IDS_COLUMN_TYPE         121
#define IDS_CLIPBOX_MENU        186
#define IDS_FUNCTIONS_MENU      206
#define IDS_LAYER_BACKGROUND    33036

// Failure texts of the productions and exports
#define IDS_WRITE_FAILED        5501
// The canvas dialogs: the crop settings canvas with its title and the
// item-position canvas over the preview.
#define IDD_CROPIMAGECONFIG     372
#define IDD_EDITPOS_ITEM        333
#define IDS_CROP                237
// The clip rows of the timeline pane, the storyboard page and the
// transition chooser: templates, the storyboard's menu and commands, the
// controls and the texts.
#define IDD_TRANSITION          133
#define IDD_TRANSITION_SEL      150
#define IDD_STORYBOARD          185
#define IDR_STORYBOARD_MENU     263
#define ID_SB_SETTRANSITION     33151
#define ID_SB_PREVIEWTRANSITION 33152
#define ID_SB_REMOVETRANSITION  33153
#define IDC_SB_LIST             1035
#define IDC_SB_SETTINGS         1096
#define IDC_SB_PREVIEW          1097
#define IDC_SB_REMOVE           1176
#define IDC_SB_TRACK            1177
#define IDC_TRANS_LIST          1067
#define IDC_TRANS_SLIDER        1185
#define IDC_TRANS_DURATION      1187
#define IDC_TRANS_ALLDURATION   1188
#define IDC_TRANS_ALLTYPE       1189
#define IDC_TRANS_BETWEEN       6535
#define IDC_TRANS_INCLIP        6536
#define IDC_TRANS_DEL           6537
#define IDC_TRANS_PREVIEW       6637
#define IDS_TRANSITION_MENU     192
#define IDS_SET_START_MARK      211
#define IDS_MARKS_SAME_MEDIA    213
#define IDS_TRANSITION_TYPES    214
// The media library and markers pages (MediaLibrary.rc): their templates,
// menus and commands, controls, the library-menu icon and their texts.
#define IDD_MARKERS             166
#define IDD_MARKERPROPERTY      208
#define IDR_LIBRARY_ITEM_MENU   178
#define IDR_LIBRARY_MENU        193
#define IDR_MARKER_MENU         261
#define ID_LIB_IMPORTMEDIA      32782
#define ID_LIB_NEWFOLDER        32804
#define ID_LIB_EXPORTLIBRARY    32805
#define ID_LIB_IMPORTLIBRARY    32806
#define ID_LIB_ONLINEMEDIA      32807
#define ID_LIB_RENAMEITEM       33033
#define ID_LIB_EXPORTITEM       33036
#define ID_LIB_ADDTOLAYERS      33046
#define ID_LIB_PREVIEW          33047
#define ID_LIB_PROPERTIES       33050
#define ID_LIB_REMOVEITEM       33052
#define ID_LIB_REMOVEFOLDER     33167
#define ID_LIB_RENAMEFOLDER     33169
#define ID_MARK_ADD             33109
#define ID_MARK_DEL             33111
#define ID_MARK_DELALL          33112
#define ID_MARK_SPLITSELECTED   33145
#define ID_MARK_SPLITALL        33146
#define ID_MARK_SPLITTRACKSSELECTED 33170
#define ID_MARK_SPLITTRACKSALL  33171
#define ID_MARK_PROPERTIES      33050
#define IDC_LIB_TREE            1112
#define IDC_MARK_LIST           6724
#define IDC_MARK_ADD            6725
#define IDC_MARK_DEL            6726
#define IDC_MARK_DELALL         6727
#define IDC_MARK_SPLIT          6728
#define IDC_MARK_SPLITALL       6729
#define IDC_MARK_PROPERTIES     1100
#define IDC_MARKPROP_NAME       1098
#define IDC_MARKPROP_MEMO       1099
#define IDP_LIBRARY_MENU        360
#define IDP_LIBRARY_MENU_HOT    361
#define IDS_LIB_DONE            4001
#define IDS_LIB_FAILED          4002
#define IDS_LIB_DELETE_FOLDER   4003
#define IDS_LIB_FILE_EXISTS     4004
#define IDS_LIB_FILE_MISSING    4005
#define IDS_LIB_EMPTY_FOLDER    4006
#define IDS_LIB_MENU            4007
#define IDS_LIB_ITEM_MENU       4008
#define IDS_LIB_NEW_FOLDER      4009
#define IDS_MARK_START          4010
#define IDS_MARK_MEMO           4011
#define IDS_MARK_PROPERTY       4012
#define IDS_MARK_MENU           4013
// The capture dialogs (voice recording, camera snapshot and camera
// recording), the duration entry, the unopened clip and track dialogs, the
// developer test windows and the shell's dialogs that nothing opens.
#define IDD_AUDIOCAP            265
#define IDD_SELWEBCAP           168
#define IDD_RECORDCAMERA        137
#define IDD_DURATION            332
#define IDD_ADDAUDIO            136
#define IDD_ADDBACKMUSIC        149
#define IDD_CLIPPROPERTY        177
#define IDD_EDITFRAME           151
#define IDD_TRACKMAN            254
#define IDD_COLORTEST           280
#define IDD_LAB                 281
#define IDD_EXPORTVIDEOSIZE     165
#define IDD_MENUDLG             298
#define IDD_START               354
#define IDD_TUTORIAL            355
#define IDC_AUDIOCAP_PLAY       1001
#define IDC_AUDIOCAP_PAUSE      1002
#define IDC_AUDIOCAP_STOP       1003
#define IDC_AUDIOCAP_RECORD     1004
#define IDC_AUDIOCAP_AUDITION   1005
#define IDC_AUDIOCAP_WRITEFILE  1006
#define IDC_AUDIOCAP_OUTPUT     1008
#define IDC_AUDIOCAP_DEVICES    1009
#define IDC_AUDIOCAP_SOURCES    1011
#define IDC_AUDIOCAP_FILTERS    1012
#define IDC_AUDIOCAP_PROPERTIES 1025
#define IDC_AUDIOCAP_MONO       1026
#define IDC_AUDIOCAP_STEREO     1027
#define IDC_AUDIOCAP_BITS8      1028
#define IDC_AUDIOCAP_BITS16     1029
#define IDC_AUDIOCAP_RATE11     1030
#define IDC_AUDIOCAP_PINSIN     1031
#define IDC_AUDIOCAP_RATE22     1032
#define IDC_AUDIOCAP_RATE44     1033
#define IDC_AUDIOCAP_PINSOUT    1034
#define IDC_AUDIOCAP_PROGRESS   1035
#define IDC_AUDIOCAP_BROWSE     1038
#define IDC_AUDIOCAP_FILEPATH   1191
#define IDC_WEBCAP_NUMBER       1006
#define IDC_WEBCAP_RESOLUTION   1026
#define IDC_WEBCAP_QUALITY      1035
#define IDC_WEBCAP_LIST         1059
#define IDC_WEBCAP_REFRESH      1061
#define IDC_WEBCAP_VIEW         1063
#define IDC_WEBCAP_PREVIEW      1064
#define IDC_WEBCAP_OPEN         1198
#define IDC_RECCAM_STATUS       6558
#define IDC_RECCAM_MANUAL       6559
#define IDC_RECCAM_CAMERA       6561
#define IDC_RECCAM_AUDIO        6562
#define IDC_RECCAM_SOUND        6563
#define IDC_RECCAM_CATCH        6564
#define IDC_RECCAM_EXPAND       6565
#define IDC_RECCAM_FREELENGTH   6566
#define IDC_RECCAM_FIXEDLENGTH  6567
#define IDC_RECCAM_PIP          6568
#define IDC_RECCAM_SETTINGS     6569
#define IDC_DURATION_VALUE      1016
#define IDC_ADDAUDIO_FIRST      6548 // ten buttons 6548 to 6557
#define IDC_ADDAUDIO_ENDOFVIDEO 1015
#define IDC_ADDAUDIO_IMPORT     1016
#define IDC_ADDAUDIO_AUTOEXPAND 1030
#define IDC_ADDAUDIO_RECORD     1069
#define IDC_BACKMUSIC_FIRST     6627 // seven buttons 6627 to 6633
#define IDC_BACKMUSIC_PATH      6634
#define IDC_BACKMUSIC_ADD       6635
#define IDC_BACKMUSIC_VOLUME    1031
#define IDC_BACKMUSIC_LABEL     1072
#define IDC_EDITFRAME_FIRST     6638 // four buttons 6638 to 6641
#define IDC_TRACKMAN_TYPE       1166
#define IDC_TRACKMAN_NAME       1167
#define IDC_COLORTEST_VALUE1    1182
#define IDC_COLORTEST_TEST      1183
#define IDC_COLORTEST_VALUE2    1184
#define IDC_LAB_MIXAUDIO        1027
#define IDC_LAB_HALOTEXT        1028
#define IDC_LAB_PLAYDATA        1029
#define IDC_LAB_SETHEADER       1038
#define IDC_LAB_PLAYAUDIO2      1041
#define IDC_EXPORTSIZE_WIDTH    1016
#define IDC_EXPORTSIZE_HEIGHT   1017
#define IDC_EXPORTSIZE_SIZES    1026
#define IDC_EXPORTSIZE_ASPECT   1224
#define IDS_SELECT_WEBCAP       154
#define IDS_OUTPUT_VIDEO_SIZE   163
#define IDS_TRACK_MANAGER       171
#define IDS_DURATION            181
#define IDS_INVALID_DURATION    182
#define IDS_COLUMN_DESCRIPTION  226
#define IDS_RECORDING_FAILED    246
#define IDS_IT_FAILED           248
#define IDS_REMOVE_RECORDING    249
#define IDS_END_OF_RECORDING    250
// The image document's windows: the picture output dialog with its type,
// size and (hidden) path controls, the layer manager pane and the layer
// dialog. The type box shares its number with the language list, in
// another dialog.
#define IDD_LAYER               427
#define IDD_LAYERMAN            428
#define IDD_VIDMELD_OUTPUT      454
#define IDC_OUTPUT_HEIGHT       1017
#define IDC_OUTPUT_PATH         1018
#define IDC_OUTPUT_TYPE         1026
#define IDC_OUTPUT_WIDTH        1249
#define IDC_OUTPUT_BROWSE       1250
#define IDS_OUTPUT_TITLE        33250
// The project commands and the project settings dialogs: project
// information, video dimension, the new-image dialog with its presets,
// SCORM and sound settings, and the project commands' texts.
#define IDD_PROJECTINFO         164
#define IDD_VIDEODIMENSION      188
#define IDD_BASECONFIGS         453
#define IDD_SCORMCONFIG         232
#define IDD_SOUNDSETTINGS       153
#define IDC_PRJINFO_NAME        6707
#define IDC_PRJINFO_TITLE       6708
#define IDC_PRJINFO_TYPE        6709
#define IDC_PRJINFO_CREATED     6710
#define IDC_PRJINFO_KEYWORDS    6711
#define IDC_PRJINFO_DESCRIPTION 6712
#define IDC_PRJINFO_CREATOR     6713
#define IDC_PRJINFO_PARTNER     6714
#define IDC_PRJINFO_PUBLISHER   6715
#define IDC_PRJINFO_PHONE       6716
#define IDC_PRJINFO_EMAIL       6717
#define IDC_PRJINFO_WEBSITE     6718
#define IDC_PRJINFO_COPYRIGHTS  6719
#define IDC_PRJINFO_OTHERS      6720
#define IDC_PRJINFO_OK          6721
#define IDC_PRJINFO_CANCEL      6722
#define IDC_PRJINFO_HELP        6723
#define IDC_VIDEODIM_WIDTH      1162
#define IDC_VIDEODIM_HEIGHT     1163
#define IDC_VIDEODIM_ASPECT     1164
#define IDC_VIDEODIM_SIZES      1165
#define IDC_BASECFG_BACKGROUND  1027
#define IDC_BASECFG_UNIT        1047
#define IDC_BASECFG_RESOLUTION  1048
#define IDC_BASECFG_NAME        1245
#define IDC_BASECFG_COMMON      1246
#define IDC_BASECFG_WIDTH       1247
#define IDC_BASECFG_HEIGHT      1248
#define IDC_SCORM_TITLE         7080
#define IDC_SCORM_DESCRIPTION   7081
#define IDC_SCORM_SUBJECT       7082
#define IDC_SCORM_DURATION      7083
#define IDC_SCORM_LANGUAGE      7084
#define IDC_SCORM_COMPRESSED    7085
#define IDC_SCORM_UNCOMPRESSED  7086
#define IDC_SCORM_BOTH          1023
#define IDC_SOUND_BITS          6642
#define IDC_SOUND_FREQUENCY     6643
#define IDC_SOUND_SOURCES       6644
#define IDC_SOUND_CLOSE         6645
#define IDC_SOUND_TRY           6646
#define IDC_SOUND_VOLUMETEXT    6648
#define IDC_SOUND_DEVICES       6649
#define IDC_SOUND_PLAY          6295
#define IDC_SOUND_VOLUME        1052
#define IDC_SOUND_QUIETPC       1020
#define IDS_DEALING_AUDIO       127
#define IDS_SAVED_OK            229
#define IDS_OVERWRITE_FILE      33037
#define IDS_NEW_IMAGE           33240
// The parameter panel, the clip video and audio settings dialogs with their
// pages, and the zoom-and-pan page with its gallery, pickers and dialogs.
#define IDD_IMAGEEFFECTCONFIG   270
#define IDD_VIDEOCONFIG         274
#define IDD_BLUR                272
#define IDD_PIPEFFECT           273
#define IDD_PARTSTRANSPARENT    284
#define IDD_AUDIOEDIT_NEW       285
#define IDD_ZOOMNPAN            148
#define IDD_SELECTEFFECT        266
#define IDD_SPECIALEFFECTPROPERTY 256
#define IDD_ZOOMNPAN_PROPERTY   206
#define IDD_ZOOMNPAN_SMARTZOOM  207
#define IDD_SELECTPARTICLE      283
#define IDR_EFFECT_MAN_MENU     262
#define IDC_PANEL_DEFAULT       1178
#define IDC_PANEL_RETURN        1179
#define IDC_AUDIOEDIT_CANCEL    1189
#define IDC_AUDIOEDIT_OK        1190
#define IDC_ZOOMNPAN_SMARTER    1091
#define IDC_ZOOMNPAN_PROPERTIES 1092
#define IDC_ZOOMNPAN_ADD        6614
#define IDC_ZOOMNPAN_NEW        6615
#define IDC_ZOOMNPAN_LIST       6616
#define IDC_SPE_NAME            1168
#define IDC_SPE_TYPE            1169
#define IDC_SPE_X               1170
#define IDC_SPE_Y               1171
#define IDC_SPE_WIDTH           1172
#define IDC_SPE_HEIGHT          1173
#define IDC_SPE_DURATION_SLIDER 1174
#define IDC_SPE_DURATION        1175
#define IDC_SPE_KEEPASPECT      6623
#define IDC_ZNP_RATE            6617
#define IDC_ZNP_TILT            6624
#define IDC_ZNP_RATE_SLIDER     1031
#define IDC_ZNP_TILT_SLIDER     1036
#define IDC_SMARTZOOM_AUTO      1088
#define IDC_SMARTZOOM_CLIP      1089
#define IDC_SMARTZOOM_TIMELINE  1090
#define ID_EFFECTMAN_ADD        33109
#define ID_EFFECTMAN_DEL        33111
#define ID_EFFECTMAN_SMART      33149
#define ID_EFFECTMAN_PROPERTIES 33050
#define IDS_VIDEO_FRAME         141
#define IDS_MOTION              142
#define IDS_BLUR                143
#define IDS_PIP                 144
#define IDS_SHADE               146
#define IDS_BORDER              147
#define IDS_ROTATE              148
#define IDS_VOLUME              149
#define IDS_SPEED               150
#define IDS_FADE_IN             151
#define IDS_FADE_OUT            152
#define IDS_LEFT                175
#define IDS_TOP                 176
#define IDS_RIGHT               177
#define IDS_BOTTOM              178
#define IDS_VIDEO_SETTINGS      184
#define IDS_PART_TRANSPARENT    236
#define IDS_SEARCH              251
// The image tools: the tools page's picker, the screenshot tool with its
// hint box and cursor, the picture-source choice, and the layer-style
// dialog with its General page and the family of style pages.
#define IDD_BLENDING_OPTIONS    416
#define IDD_BLENDING_GENERAL    437
#define IDD_BLENDING_DEFAULT    439
#define IDD_BLENDING_SHADOW_DROP 440
#define IDD_BLENDING_SHADOW_INNER 441
#define IDD_BLENDING_GLOW_INNER 442
#define IDD_BLENDING_GLOW_OUTER 443
#define IDD_BLENDING_BEVEL      444
#define IDD_BLENDING_BEVEL_CONTOUR 445
#define IDD_BLENDING_BEVEL_TEXTURE 446
#define IDD_BLENDING_SATIN      447
#define IDD_BLENDING_OVERLAY_COLOR 448
#define IDD_BLENDING_OVERLAY_GRADIENT 449
#define IDD_BLENDING_OVERLAY_PATTERN 450
#define IDD_BLENDING_STROKE     451
#define IDD_CATCHSCREEN         452
#define IDC_CATCHSCREEN_CURSOR  452
#define IDD_CATCHSEL            458
#define IDC_CATCHSCREEN_HINT    1000
#define IDC_BLENDING_TRANSPARENCY 1016
#define IDC_BLENDING_MODE       1026
#define IDC_BLENDING_SLIDER     1241
#define IDC_CATCHSEL_SCREEN     7111
#define IDC_CATCHSEL_WEBCAM     7112
#define IDC_CATCHSEL_VIDEO      7113
#define IDC_CATCHSEL_FILE       7115
#define IDS_CATCHSCREEN_PIXEL   33038
#define IDS_CATCHSCREEN_START   33039
#define IDS_CATCHSCREEN_RELEASE 33040
#define IDS_CATCHSCREEN_SAVE    33041
// The image-filter page: its three menus and the rotation dialog.
#define IDR_FILTER_TOOLS        433
#define IDR_FILTER_COLORS       435
#define IDR_FILTER_FILTERS      436
#define IDD_FILTER_ROTATE       393
#define IDC_ROTATE_ANGLE        1000
#define IDC_ROTATE_KEEPSIZE     1002
#define IDC_ROTATE_METHOD       1019
#define IDC_ROTATE_OVERFLOW     1020
