<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>CorvinWordModel</name>
    <message>
        <source>Don&apos;t find the text</source>
        <translation>找不到該文字</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Book list (%1)</source>
        <translation>書籍列表 (%1)</translation>
    </message>
    <message>
        <source>Bookmark (%1)</source>
        <translation>書籤 (%1)</translation>
    </message>
    <message>
        <source>Image (%1)</source>
        <translation>圖片 (%1)</translation>
    </message>
    <message>
        <source>Audio (%1)</source>
        <translation>音樂 (%1)</translation>
    </message>
    <message>
        <source>Internet</source>
        <translation>網路瀏覽</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
</context>
<context>
    <name>QAdobeDocView</name>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source> ...</source>
        <translation> ...</translation>
    </message>
    <message>
        <source>Wrong password.</source>
        <translation>密碼錯誤。</translation>
    </message>
    <message>
        <source>Cancelled by user.</source>
        <translation>已由使用者取消。</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密碼：</translation>
    </message>
    <message>
        <source>The document can&apos;t be opened.</source>
        <translation>無法開啟此文件。</translation>
    </message>
    <message>
        <source>This page can&apos;t be shown.</source>
        <translation>無法顯示此頁。</translation>
    </message>
</context>
<context>
    <name>QCREngineDocView</name>
    <message>
        <source> ...</source>
        <translation> ...</translation>
    </message>
</context>
<context>
    <name>QDocView</name>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
</context>
<context>
    <name>QFileManager</name>
    <message>
        <source>File Manager</source>
        <translation>檔案管理</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>內部儲存</translation>
    </message>
    <message>
        <source>SD Card</source>
        <translation>SD 卡</translation>
    </message>
    <message>
        <source>My Collection</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <source>TextLabel</source>
        <translation>TextLabel</translation>
    </message>
    <message>
        <source>Are you sure?</source>
        <translation>確定嗎？</translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation>正在複製...</translation>
    </message>
    <message>
        <source>Internal Memory is full,
please delete some file.</source>
        <translation>內部儲存空間已滿，
請刪除一些檔案。</translation>
    </message>
    <message>
        <source>Rename:</source>
        <translation>重新命名：</translation>
    </message>
    <message>
        <source>Could not delete 1 item.</source>
        <translation>無法刪除 1 個項目。</translation>
    </message>
    <message>
        <source>Could not delete %1 items.</source>
        <translation>無法刪除 %1 個項目。</translation>
    </message>
    <message>
        <source>Could not copy %1.</source>
        <translation>無法複製 %1。</translation>
    </message>
    <message>
        <source>Could not copy %1 items.</source>
        <translation>無法複製 %1 個項目。</translation>
    </message>
</context>
<context>
    <name>QFileSystemModel</name>
    <message>
        <source>%1 TB</source>
        <translation>%1 TB</translation>
    </message>
    <message>
        <source>%1 GB</source>
        <translation>%1 GB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation>%1 MB</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation>%1 KB</translation>
    </message>
    <message>
        <source>%1 byte(s)</source>
        <translation>%1 位元組</translation>
    </message>
</context>
<context>
    <name>QFilemanagerDelBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>確定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
<context>
    <name>QFilemanagerListItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Filemanager List Name</source>
        <translation>Filemanager List Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
</context>
<context>
    <name>QFilemanagerListWidget</name>
    <message>
        <source>No SD Card!</source>
        <translation>沒有 SD 卡！</translation>
    </message>
</context>
<context>
    <name>QFilemanagerMenu</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>NormalMode</source>
        <translation>普通模式</translation>
    </message>
    <message>
        <source>DeleteMode</source>
        <translation>刪除模式</translation>
    </message>
    <message>
        <source>CopyMode</source>
        <translation>複製模式</translation>
    </message>
    <message>
        <source>RenameMode</source>
        <translation>重新命名模式</translation>
    </message>
    <message>
        <source>BackToRoot</source>
        <translation>返回根目錄</translation>
    </message>
</context>
<context>
    <name>QImageBGMusicBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Background Music Selection</source>
        <translation>選擇背景音樂</translation>
    </message>
</context>
<context>
    <name>QImageBGMusicItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>作者</translation>
    </message>
</context>
<context>
    <name>QImageBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(255, 255, 255);</source>
        <translation>background-color: rgb(255, 255, 255);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_photo_slideshowbar_slideshow_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_photo_slideshowbar_slideshow_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/setting);</source>
        <translation>border-image: url(:/VelaImage/setting);</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/sort-icon);</source>
        <translation>border-image: url(:/VelaImage/sort-icon);</translation>
    </message>
    <message>
        <source>Sort by Filename &gt;&gt;</source>
        <translation>按檔名排序 &gt;&gt;</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/view-icon);</source>
        <translation>border-image: url(:/VelaImage/view-icon);</translation>
    </message>
    <message>
        <source>Sort by Time &gt;&gt;</source>
        <translation>按時間排序 &gt;&gt;</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>圖片</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>請稍候...</translation>
    </message>
    <message>
        <source>Please wait......</source>
        <translation>請稍候......</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
</context>
<context>
    <name>QImageItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>FileName</source>
        <translation>檔名</translation>
    </message>
    <message>
        <source>DateTime</source>
        <translation>日期時間</translation>
    </message>
</context>
<context>
    <name>QImageSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>沒有符合的項目</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>搜尋結果</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>請稍候...</translation>
    </message>
    <message>
        <source>Please wait......</source>
        <translation>請稍候......</translation>
    </message>
</context>
<context>
    <name>QImageSettings</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Slide show interval</source>
        <translation>幻燈片間隔</translation>
    </message>
    <message>
        <source>3 secs</source>
        <translation>3 秒</translation>
    </message>
    <message>
        <source>Repeat slide show</source>
        <translation>循環播放幻燈片</translation>
    </message>
    <message>
        <source>Background music</source>
        <translation>背景音樂</translation>
    </message>
    <message>
        <source>Select music</source>
        <translation>選擇音樂</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>2 secs</source>
        <translation>2 秒</translation>
    </message>
    <message>
        <source>5 secs</source>
        <translation>5 秒</translation>
    </message>
    <message>
        <source>10 secs</source>
        <translation>10 秒</translation>
    </message>
    <message>
        <source>Slide show settings</source>
        <translation>幻燈片設定</translation>
    </message>
</context>
<context>
    <name>QImageShow</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_security_arrow left_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_security_arrow left_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_security_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_security_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_security_arrow right_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_security_arrow right_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_photo_move_up_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_photo_move_up_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_photo_move_left_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_photo_move_left_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_photo_move_right_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_photo_move_right_nor.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_photo_move_down_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_photo_move_down_nor.png);</translation>
    </message>
    <message>
        <source>QFrame#SlideShowMenu { border-image: url(:/VelaImage/res/icon_photo_slideshow_bg.png); }</source>
        <translation>QFrame#SlideShowMenu { border-image: url(:/VelaImage/res/icon_photo_slideshow_bg.png); }</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/zoon-in);</source>
        <translation>border-image: url(:/VelaImage/zoon-in);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/zoon-out);</source>
        <translation>border-image: url(:/VelaImage/zoon-out);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/play);</source>
        <translation>border-image: url(:/VelaImage/play);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/leave);</source>
        <translation>border-image: url(:/VelaImage/leave);</translation>
    </message>
    <message>
        <source>QFrame#ImageShowMenu { border-image: url(:/VelaImage/res/icon_photo_slideshow_bg.png); }</source>
        <translation>QFrame#ImageShowMenu { border-image: url(:/VelaImage/res/icon_photo_slideshow_bg.png); }</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/btn_photo_slideshowbar_slideshow_nor.png);</source>
        <translation>border-image: url(:/VelaImage/res/btn_photo_slideshowbar_slideshow_nor.png);</translation>
    </message>
    <message>
        <source>2 secs</source>
        <translation>2 秒</translation>
    </message>
    <message>
        <source>5 secs</source>
        <translation>5 秒</translation>
    </message>
    <message>
        <source>10 secs</source>
        <translation>10 秒</translation>
    </message>
    <message>
        <source>3 secs</source>
        <translation>3 秒</translation>
    </message>
</context>
<context>
    <name>QImageSortWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/icon_pupup-bg_prs_top.png);</source>
        <translation>border-image: url(:/VelaImage/res/icon_pupup-bg_prs_top.png);</translation>
    </message>
    <message>
        <source>border-image:none;</source>
        <translation>border-image:none;</translation>
    </message>
    <message>
        <source>border-image:none;
padding-left: 5px;
text-align: left; </source>
        <translation>border-image:none;
padding-left: 5px;
text-align: left; </translation>
    </message>
    <message>
        <source>Sort By Time</source>
        <translation>按時間排序</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/icon_booklist_line.png);</source>
        <translation>border-image: url(:/VelaImage/res/icon_booklist_line.png);</translation>
    </message>
    <message>
        <source>border-image: url(:/VelaImage/res/icon_pupup-bg_prs_last.png);</source>
        <translation>border-image: url(:/VelaImage/res/icon_pupup-bg_prs_last.png);</translation>
    </message>
    <message>
        <source>Sort By Filename</source>
        <translation>按檔名排序</translation>
    </message>
</context>
<context>
    <name>QMusicBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Sort By Filename &gt;&gt;</source>
        <translation>按檔名排序 &gt;&gt;</translation>
    </message>
    <message>
        <source>Sort by Filename &gt;&gt;</source>
        <translation>按檔名排序 &gt;&gt;</translation>
    </message>
    <message>
        <source>Sort by Time &gt;&gt;</source>
        <translation>按時間排序 &gt;&gt;</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音樂</translation>
    </message>
</context>
<context>
    <name>QMusicItem</name>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Artist</source>
        <translation>演出者</translation>
    </message>
</context>
<context>
    <name>QMusicMenu</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QMusicNavigation</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QMusicPlayer</name>
    <message>
        <source>Music Player</source>
        <translation>音樂播放器</translation>
    </message>
    <message>
        <source>None of these songs can be played</source>
        <translation>清單中的歌曲都無法播放</translation>
    </message>
</context>
<context>
    <name>QMusicSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>沒有符合的項目</translation>
    </message>
    <message>
        <source>Search results</source>
        <translation>搜尋結果</translation>
    </message>
</context>
<context>
    <name>QMusicSongInfo</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Artist: </source>
        <translation>演出者：</translation>
    </message>
    <message>
        <source>Title: </source>
        <translation>標題：</translation>
    </message>
    <message>
        <source>Genre: </source>
        <translation>曲風：</translation>
    </message>
    <message>
        <source>Album: </source>
        <translation>專輯：</translation>
    </message>
    <message>
        <source>Year: </source>
        <translation>年份：</translation>
    </message>
    <message>
        <source>Track: </source>
        <translation>曲目：</translation>
    </message>
    <message>
        <source>Song Information</source>
        <translation>歌曲資訊</translation>
    </message>
</context>
<context>
    <name>QMusicSortWidget</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Sort By Time</source>
        <translation>按時間排序</translation>
    </message>
    <message>
        <source>Sort By Filename</source>
        <translation>按檔名排序</translation>
    </message>
</context>
<context>
    <name>QMusicVolume</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QSettingAdvancedSetting</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>FW upgrade</source>
        <translation>韌體升級</translation>
    </message>
    <message>
        <source>Restore Defaults</source>
        <translation>恢復預設設定</translation>
    </message>
    <message>
        <source>Restore Defaults and clear user data</source>
        <translation>恢復預設設定並清除使用者資料</translation>
    </message>
    <message>
        <source>There is no SW
in your SD card</source>
        <translation>SD 卡中
沒有升級軟體</translation>
    </message>
    <message>
        <source>There is no SD
card inserted
in your ebook</source>
        <translation>電子書中
沒有插入
SD 卡</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>請稍候...</translation>
    </message>
    <message>
        <source>The storage is in
use: nothing was
cleared</source>
        <translation>儲存正在使用中：
未清除
任何資料</translation>
    </message>
</context>
<context>
    <name>QSettingDeviceInfo</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Reader Status</source>
        <translation>閱讀器狀態</translation>
    </message>
    <message>
        <source>Device ID</source>
        <translation>裝置 ID</translation>
    </message>
    <message>
        <source>Mac address</source>
        <translation>MAC 位址</translation>
    </message>
    <message>
        <source>Internal Memory</source>
        <translation>內部儲存</translation>
    </message>
    <message>
        <source>External Memory</source>
        <translation>外部儲存</translation>
    </message>
    <message>
        <source>Device name</source>
        <translation>裝置名稱</translation>
    </message>
    <message>
        <source>u-boot version</source>
        <translation>u-boot 版本</translation>
    </message>
    <message>
        <source>kernel version</source>
        <translation>核心版本</translation>
    </message>
    <message>
        <source>ebook version</source>
        <translation>電子書版本</translation>
    </message>
    <message>
        <source>EPD temperature:</source>
        <translation>EPD 溫度：</translation>
    </message>
    <message>
        <source>EPD type:</source>
        <translation>EPD 類型：</translation>
    </message>
    <message>
        <source>panel type:</source>
        <translation>面板類型：</translation>
    </message>
    <message>
        <source>LUT version:</source>
        <translation>LUT 版本：</translation>
    </message>
    <message>
        <source>TCON version:</source>
        <translation>TCON 版本：</translation>
    </message>
    <message>
        <source>Touch version:</source>
        <translation>觸控版本：</translation>
    </message>
</context>
<context>
    <name>QSettingDialogConfirm</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Restore factory
default settings?</source>
        <translation>恢復出廠
預設設定？</translation>
    </message>
    <message>
        <source>Activate mass storage
device? Device will be
temporarily not operable</source>
        <translation>啟用大容量儲存
裝置？裝置將
暫時無法操作</translation>
    </message>
    <message>
        <source>Update firmware to
new version?</source>
        <translation>將韌體升級到
新版本？</translation>
    </message>
    <message>
        <source>Restore factory
default settings
and clear user
data?</source>
        <translation>恢復出廠
預設設定
並清除使用者
資料？</translation>
    </message>
</context>
<context>
    <name>QSettingDialogInfo</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>資訊</translation>
    </message>
</context>
<context>
    <name>QSettingDialogNoIcon</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QSettingDialogSync</name>
    <message>
        <source>Sync in progress</source>
        <translation>正在同步</translation>
    </message>
</context>
<context>
    <name>QSettingEditDate</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QSettingEditTime</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QSettingEditTimeZone</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source> Time zone: </source>
        <translation> 時區：</translation>
    </message>
    <message>
        <source>Africa</source>
        <translation>非洲</translation>
    </message>
    <message>
        <source>America</source>
        <translation>美洲</translation>
    </message>
    <message>
        <source>Antarctica</source>
        <translation>南極洲</translation>
    </message>
    <message>
        <source>Arctic</source>
        <translation>北極</translation>
    </message>
    <message>
        <source>Asia</source>
        <translation>亞洲</translation>
    </message>
    <message>
        <source>Atlantic</source>
        <translation>大西洋</translation>
    </message>
    <message>
        <source>Australia</source>
        <translation>澳洲</translation>
    </message>
    <message>
        <source>Brazil</source>
        <translation>巴西</translation>
    </message>
    <message>
        <source>Canada</source>
        <translation>加拿大</translation>
    </message>
    <message>
        <source>Chile</source>
        <translation>智利</translation>
    </message>
    <message>
        <source>Europe</source>
        <translation>歐洲</translation>
    </message>
    <message>
        <source>Indian</source>
        <translation>印度洋</translation>
    </message>
    <message>
        <source>Pacific</source>
        <translation>太平洋</translation>
    </message>
</context>
<context>
    <name>QSettingEditTimeZoneCity</name>
    <message>
        <source>Montreal</source>
        <translation>蒙特婁</translation>
    </message>
</context>
<context>
    <name>QSettingKeyBoard</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>密碼：</translation>
    </message>
</context>
<context>
    <name>QSettingLanguageList</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>English</source>
        <translation>英語</translation>
    </message>
    <message>
        <source>Russian</source>
        <translation>俄語</translation>
    </message>
    <message>
        <source>Bulgarian</source>
        <translation>保加利亞語</translation>
    </message>
    <message>
        <source>Croatian</source>
        <translation>克羅埃西亞語</translation>
    </message>
    <message>
        <source>Czech</source>
        <translation>捷克語</translation>
    </message>
    <message>
        <source>Danish</source>
        <translation>丹麥語</translation>
    </message>
    <message>
        <source>Dutch</source>
        <translation>荷蘭語</translation>
    </message>
    <message>
        <source>Estonian</source>
        <translation>愛沙尼亞語</translation>
    </message>
    <message>
        <source>French</source>
        <translation>法語</translation>
    </message>
    <message>
        <source>German</source>
        <translation>德語</translation>
    </message>
    <message>
        <source>Greek</source>
        <translation>希臘語</translation>
    </message>
    <message>
        <source>Hungarian</source>
        <translation>匈牙利語</translation>
    </message>
    <message>
        <source>Italian</source>
        <translation>義大利語</translation>
    </message>
    <message>
        <source>Latvian</source>
        <translation>拉脫維亞語</translation>
    </message>
    <message>
        <source>Lithuanian</source>
        <translation>立陶宛語</translation>
    </message>
    <message>
        <source>Polish</source>
        <translation>波蘭語</translation>
    </message>
    <message>
        <source>Romanian</source>
        <translation>羅馬尼亞語</translation>
    </message>
    <message>
        <source>Serbian</source>
        <translation>塞爾維亞語</translation>
    </message>
    <message>
        <source>Slovak</source>
        <translation>斯洛伐克語</translation>
    </message>
    <message>
        <source>Slovenian</source>
        <translation>斯洛維尼亞語</translation>
    </message>
    <message>
        <source>Spanish</source>
        <translation>西班牙語</translation>
    </message>
    <message>
        <source>Swedish</source>
        <translation>瑞典語</translation>
    </message>
    <message>
        <source>Turkish</source>
        <translation>土耳其語</translation>
    </message>
    <message>
        <source>Ukrainian</source>
        <translation>烏克蘭語</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>請稍候...</translation>
    </message>
</context>
<context>
    <name>QSettingList</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Advanced Setting</source>
        <translation>高階設定</translation>
    </message>
    <message>
        <source>Device info</source>
        <translation>裝置資訊</translation>
    </message>
    <message>
        <source>Current time zone</source>
        <translation>目前時區</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Orientation</source>
        <translation>螢幕方向</translation>
    </message>
    <message>
        <source>Wi-Fi Setting</source>
        <translation>Wi-Fi 設定</translation>
    </message>
    <message>
        <source>Current date and time</source>
        <translation>目前日期和時間</translation>
    </message>
    <message>
        <source>Time Zone</source>
        <translation>時區</translation>
    </message>
    <message>
        <source>Power Saving</source>
        <translation>省電</translation>
    </message>
    <message>
        <source>Screen Saver</source>
        <translation>螢幕保護</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
</context>
<context>
    <name>QSettingListItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Setting List Name</source>
        <translation>Setting List Name</translation>
    </message>
</context>
<context>
    <name>QSettingOrientation</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自動</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>縱向</translation>
    </message>
    <message>
        <source>Landscape</source>
        <translation>橫向</translation>
    </message>
</context>
<context>
    <name>QSettingPageFooter</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>QSettingPageHeader</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>開</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>關</translation>
    </message>
</context>
<context>
    <name>QSettingPowerSaving</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>On</source>
        <translation>開</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>關</translation>
    </message>
</context>
<context>
    <name>QSettingScreenSaver</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>5 minutes</source>
        <translation>5 分鐘</translation>
    </message>
    <message>
        <source>10 minutes</source>
        <translation>10 分鐘</translation>
    </message>
    <message>
        <source>30 minutes</source>
        <translation>30 分鐘</translation>
    </message>
</context>
<context>
    <name>QSettingTimeEdit</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Error date or time</source>
        <translation>日期或時間錯誤</translation>
    </message>
</context>
<context>
    <name>QSettingTimeEditLabel</name>
    <message>
        <source>background-image: url(:/QSetting/res/setting/icon_monthday_bg.PNG); background-position: center; background-repeat: no-repeat;</source>
        <translation>background-image: url(:/QSetting/res/setting/icon_monthday_bg.PNG); background-position: center; background-repeat: no-repeat;</translation>
    </message>
</context>
<context>
    <name>QSettingWifiConnect</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Auto Connect</source>
        <translation>自動連線</translation>
    </message>
    <message>
        <source>Use Static IP</source>
        <translation>使用靜態 IP</translation>
    </message>
    <message>
        <source>IP Address</source>
        <translation>IP 位址</translation>
    </message>
    <message>
        <source>Subnet Mask</source>
        <translation>子網路遮罩</translation>
    </message>
    <message>
        <source>Router</source>
        <translation>路由器</translation>
    </message>
    <message>
        <source>DNS</source>
        <translation>DNS</translation>
    </message>
    <message>
        <source>Wi-Fi Setting</source>
        <translation>Wi-Fi 設定</translation>
    </message>
    <message>
        <source>Please enter an address made of four
numbers from 0 to 255, such as
192.168.1.10.</source>
        <translation>請輸入由四個 0 到 255 的
數字組成的位址，例如
192.168.1.10。</translation>
    </message>
    <message>
        <source>The password must be 8 to 63 characters
or 64 hexadecimal digits.</source>
        <translation>密碼必須為 8 到 63 個字元
或 64 位十六進位數字。</translation>
    </message>
</context>
<context>
    <name>QSettingWifiHidden</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Please enter network infomation.</source>
        <translation>請輸入網路資訊。</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>名稱</translation>
    </message>
    <message>
        <source>Authentication</source>
        <translation>認證方式</translation>
    </message>
    <message>
        <source>None</source>
        <translation>無</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>加密方式</translation>
    </message>
    <message>
        <source>TKIP</source>
        <translation>TKIP</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密碼</translation>
    </message>
    <message>
        <source>Wi-Fi Setting</source>
        <translation>Wi-Fi 設定</translation>
    </message>
    <message>
        <source>WEP</source>
        <translation>WEP</translation>
    </message>
    <message>
        <source>WPA</source>
        <translation>WPA</translation>
    </message>
    <message>
        <source>WPA2</source>
        <translation>WPA2</translation>
    </message>
    <message>
        <source>AES</source>
        <translation>AES</translation>
    </message>
    <message>
        <source>The password must be 8 to 63 characters
or 64 hexadecimal digits.</source>
        <translation>密碼必須為 8 到 63 個字元
或 64 位十六進位數字。</translation>
    </message>
    <message>
        <source>Connecting...</source>
        <translation>正在連線...</translation>
    </message>
    <message>
        <source>Unnamed</source>
        <translation>未命名</translation>
    </message>
    <message>
        <source>Please enter network information.</source>
        <translation>請輸入網路資訊。</translation>
    </message>
    <message>
        <source>This network cannot be joined. Please check
the password and the network file
on the memory card.</source>
        <translation>無法加入此網路。請檢查
密碼和儲存卡上的
網路檔案。</translation>
    </message>
    <message>
        <source>Failed to get IP from access
point selected. Please try again.</source>
        <translation>無法從所選的存取點
取得 IP。請再試一次。</translation>
    </message>
    <message>
        <source>The static IP settings of this
network are not valid. Please
correct them and try again.</source>
        <translation>此網路的靜態 IP 設定
無效。請更正後
再試一次。</translation>
    </message>
    <message>
        <source>Failed to connect to WiFi access
point selected. Please verify
password and try again.</source>
        <translation>無法連線到所選的 Wi-Fi
存取點。請確認
密碼後再試一次。</translation>
    </message>
</context>
<context>
    <name>QSettingWifiItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Access Point is not found. Tab [Refresh] to scan for
available Access Points.</source>
        <translation>找不到存取點。請點選 [重新整理] 掃描
可用的存取點。</translation>
    </message>
    <message>
        <source>Wi-Fi is off. Please tab [On] to turn on Wi-Fi.</source>
        <translation>Wi-Fi 已關閉。請點選 [開] 開啟 Wi-Fi。</translation>
    </message>
</context>
<context>
    <name>QSettingWifiList</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>      Hidden networks</source>
        <translation>      隱藏網路</translation>
    </message>
    <message>
        <source>Wi-Fi Setting</source>
        <translation>Wi-Fi 設定</translation>
    </message>
    <message>
        <source>Wi-Fi is off. Please press [On] to turn on
Wi-Fi.</source>
        <translation>Wi-Fi 已關閉。請按 [開] 開啟
Wi-Fi。</translation>
    </message>
    <message>
        <source>No Access Point found, Please press [Refresh]
to scan the available Access Point.</source>
        <translation>找不到存取點，請按 [重新整理]
掃描可用的存取點。</translation>
    </message>
    <message>
        <source>Wi-Fi is disconnected</source>
        <translation>Wi-Fi 已中斷連線</translation>
    </message>
    <message>
        <source>The password must be 8 to 63 characters
or 64 hexadecimal digits.</source>
        <translation>密碼必須為 8 到 63 個字元
或 64 位十六進位數字。</translation>
    </message>
    <message>
        <source>This network cannot be joined. Please check
the password and the network file
on the memory card.</source>
        <translation>無法加入此網路。請檢查
密碼和儲存卡上的
網路檔案。</translation>
    </message>
    <message>
        <source>Failed to get IP from access
point selected. Please try again.</source>
        <translation>無法從所選的存取點
取得 IP。請再試一次。</translation>
    </message>
    <message>
        <source>The static IP settings of this
network are not valid. Please
correct them and try again.</source>
        <translation>此網路的靜態 IP 設定
無效。請更正後
再試一次。</translation>
    </message>
    <message>
        <source>Failed to connect to WiFi access
point selected. Please verify
password and try again.</source>
        <translation>無法連線到所選的 Wi-Fi
存取點。請確認
密碼後再試一次。</translation>
    </message>
</context>
<context>
    <name>QSettingWifiPageHeader</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>ON</source>
        <translation>開</translation>
    </message>
    <message>
        <source>OFF</source>
        <translation>關</translation>
    </message>
    <message>
        <source>Wi-Fi status</source>
        <translation>Wi-Fi 狀態</translation>
    </message>
</context>
<context>
    <name>QTextDocView</name>
    <message>
        <source>Calculate Page Numbers...</source>
        <translation>正在計算頁數...</translation>
    </message>
    <message>
        <source> ...</source>
        <translation> ...</translation>
    </message>
</context>
<context>
    <name>QWebDocView</name>
    <message>
        <source> ...</source>
        <translation> ...</translation>
    </message>
</context>
<context>
    <name>QWordDocView</name>
    <message>
        <source>load failed !</source>
        <translation>載入失敗！</translation>
    </message>
    <message>
        <source>This file is not a document that can be read.</source>
        <translation>此檔案不是可以讀取的文件。</translation>
    </message>
</context>
<context>
    <name>VelaApp</name>
    <message>
        <source>VelaApp</source>
        <translation>VelaApp</translation>
    </message>
    <message>
        <source>My Favorite</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>日常</translation>
    </message>
    <message>
        <source>Refresh...</source>
        <translation>正在重新整理...</translation>
    </message>
    <message>
        <source>Book List refresh...</source>
        <translation>正在重新整理書籍列表...</translation>
    </message>
    <message>
        <source>Image List refresh...</source>
        <translation>正在重新整理圖片列表...</translation>
    </message>
    <message>
        <source>Audio List refresh...</source>
        <translation>正在重新整理音樂列表...</translation>
    </message>
</context>
<context>
    <name>VelaConfirmDialog</name>
    <message>
        <source>Exit Internet
browser?</source>
        <translation>離開網路
瀏覽器？</translation>
    </message>
</context>
<context>
    <name>VelaDocLayout</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/bg-fontsize1);</source>
        <translation>border-image: url(:/reader/bg-fontsize1);</translation>
    </message>
    <message>
        <source>border-image: none;</source>
        <translation>border-image: none;</translation>
    </message>
    <message>
        <source>Reading mode :</source>
        <translation>閱讀模式：</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/popup-ok);</source>
        <translation>border-image: url(:/reader/popup-ok);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/popup-cancel);</source>
        <translation>border-image: url(:/reader/popup-cancel);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/bg-fontsize2);</source>
        <translation>border-image: url(:/reader/bg-fontsize2);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/hard-page);</source>
        <translation>border-image: url(:/reader/hard-page);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/scroll-page);</source>
        <translation>border-image: url(:/reader/scroll-page);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/reflow-page);</source>
        <translation>border-image: url(:/reader/reflow-page);</translation>
    </message>
</context>
<context>
    <name>VelaGoToPage</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Go to page : </source>
        <translation>跳至頁：</translation>
    </message>
</context>
<context>
    <name>VelaHWRPanel</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>background-image: url(:/key/keyboard-bg);</source>
        <translation>background-image: url(:/key/keyboard-bg);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/key-bg-noborder);</source>
        <translation>background-image: url(:/key/key-bg-noborder);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-touch-space-nor);</source>
        <translation>border-image: url(:/key/key-touch-space-nor);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-touch-back-nor);</source>
        <translation>border-image: url(:/key/key-touch-back-nor);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-mode);</source>
        <translation>border-image: url(:/key/key-mode);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-return);</source>
        <translation>border-image: url(:/key/key-return);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/key-touch-touch-bg);</source>
        <translation>background-image: url(:/key/key-touch-touch-bg);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/touch_bg_blank);</source>
        <translation>background-image: url(:/key/touch_bg_blank);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-touch-C-hl);</source>
        <translation>border-image: url(:/key/key-touch-C-hl);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-touch-abc-nor);</source>
        <translation>border-image: url(:/key/key-touch-abc-nor);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-touch-123-nor);</source>
        <translation>border-image: url(:/key/key-touch-123-nor);</translation>
    </message>
    <message>
        <source>border-image: url(:/key/key-touch-sym-nor);</source>
        <translation>border-image: url(:/key/key-touch-sym-nor);</translation>
    </message>
</context>
<context>
    <name>VelaHome</name>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>background-color: rgba(248, 248, 248, 248);</source>
        <translation>background-color: rgba(248, 248, 248, 248);</translation>
    </message>
    <message>
        <source>border-image: url(:/Home/left);</source>
        <translation>border-image: url(:/Home/left);</translation>
    </message>
    <message>
        <source>Book list</source>
        <translation>書籍列表</translation>
    </message>
    <message>
        <source>Bookmark</source>
        <translation>書籤</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>圖片</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音樂</translation>
    </message>
    <message>
        <source>Internet</source>
        <translation>網路瀏覽</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message>
        <source>border-image: url(:/Home/right);</source>
        <translation>border-image: url(:/Home/right);</translation>
    </message>
    <message>
        <source>border-image: url(:/Home/continue-reading);</source>
        <translation>border-image: url(:/Home/continue-reading);</translation>
    </message>
    <message>
        <source>border-image: none;
background-color: rgb(248, 248, 248);</source>
        <translation>border-image: none;
background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Continue Reading</source>
        <translation>繼續閱讀</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>首頁</translation>
    </message>
</context>
<context>
    <name>VelaInfoBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>background-color: rgb(0, 0, 0);
color: rgb(255, 255, 255);</source>
        <translation>background-color: rgb(0, 0, 0);
color: rgb(255, 255, 255);</translation>
    </message>
    <message>
        <source>File</source>
        <translation>檔案</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>作者</translation>
    </message>
    <message>
        <source>Subject</source>
        <translation>主題</translation>
    </message>
    <message>
        <source>Publisher</source>
        <translation>出版者</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>語言</translation>
    </message>
    <message>
        <source>Identifier</source>
        <translation>識別碼</translation>
    </message>
    <message>
        <source>Published</source>
        <translation>出版日期</translation>
    </message>
    <message>
        <source>Downloaded</source>
        <translation>下載日期</translation>
    </message>
</context>
<context>
    <name>VelaInfoDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>info</source>
        <translation>資訊</translation>
    </message>
    <message>
        <source>No word to rename.</source>
        <translation>沒有可重新命名的文字。</translation>
    </message>
    <message>
        <source>Battery is full</source>
        <translation>電池已充滿</translation>
    </message>
    <message>
        <source>Cannot open this book.</source>
        <translation>無法開啟此書。</translation>
    </message>
    <message>
        <source>Request timeout</source>
        <translation>要求逾時</translation>
    </message>
    <message>
        <source>No keyword to search.</source>
        <translation>沒有要搜尋的關鍵字。</translation>
    </message>
    <message>
        <source>This is last page</source>
        <translation>這是最後一頁</translation>
    </message>
    <message>
        <source>This is first page</source>
        <translation>這是第一頁</translation>
    </message>
    <message>
        <source>No function.</source>
        <translation>無此功能。</translation>
    </message>
    <message>
        <source>Battery is low. Please save data
and charge the battery.</source>
        <translation>電量不足。請儲存資料
並為電池充電。</translation>
    </message>
    <message>
        <source>Not enough battery for
wireless connection.
Please recharge it
for further wireless
network usage</source>
        <translation>電量不足，
無法進行無線連線。
請充電後
再使用無線
網路</translation>
    </message>
    <message>
        <source>Battery is low. Power off soon...</source>
        <translation>電量不足。即將關機...</translation>
    </message>
    <message>
        <source>Not enough battery for
wireless connection.
Wireless disconnection
soon...</source>
        <translation>電量不足，
無法進行無線連線。
無線網路即將
中斷...</translation>
    </message>
</context>
<context>
    <name>VelaInputContext</name>
    <message>
        <source>Select IM</source>
        <translation>選擇輸入法</translation>
    </message>
</context>
<context>
    <name>VelaKeyboard</name>
    <message>
        <source>English(US)</source>
        <translation>英文(美國)</translation>
    </message>
    <message>
        <source>Pinyin</source>
        <translation>拼音</translation>
    </message>
    <message>
        <source>Stroke</source>
        <translation>筆畫</translation>
    </message>
    <message>
        <source>Zhuyin</source>
        <translation>注音</translation>
    </message>
</context>
<context>
    <name>VelaListBrowser</name>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>作者</translation>
    </message>
    <message>
        <source>Book list</source>
        <translation>書籍列表</translation>
    </message>
</context>
<context>
    <name>VelaListItem</name>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Author</source>
        <translation>作者</translation>
    </message>
</context>
<context>
    <name>VelaListSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>沒有符合的項目</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>搜尋結果</translation>
    </message>
</context>
<context>
    <name>VelaLocBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
</context>
<context>
    <name>VelaLocItem</name>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>background-color: rgb(253, 253, 253);</source>
        <translation>background-color: rgb(253, 253, 253);</translation>
    </message>
    <message>
        <source>page 000</source>
        <translation>page 000</translation>
    </message>
    <message>
        <source>The text of the annotation, over as many lines as it needs.</source>
        <translation>註解的文字，可佔用所需的多行。</translation>
    </message>
    <message>
        <source>page %1</source>
        <translation>第 %1 頁</translation>
    </message>
</context>
<context>
    <name>VelaLocSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>沒有符合的項目</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>搜尋結果</translation>
    </message>
</context>
<context>
    <name>VelaMarkBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>All marks</source>
        <translation>全部標記</translation>
    </message>
</context>
<context>
    <name>VelaMarkItem</name>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>background-color: rgb(253, 253, 253);</source>
        <translation>background-color: rgb(253, 253, 253);</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>Bookmarks (0)</source>
        <translation>書籤 (0)</translation>
    </message>
    <message>
        <source>Note (0)</source>
        <translation>筆記 (0)</translation>
    </message>
    <message>
        <source>Bookmarks (%1)</source>
        <translation>書籤 (%1)</translation>
    </message>
    <message>
        <source>Note (%1)</source>
        <translation>筆記 (%1)</translation>
    </message>
</context>
<context>
    <name>VelaMarkSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>沒有符合的項目</translation>
    </message>
    <message>
        <source>Search result</source>
        <translation>搜尋結果</translation>
    </message>
</context>
<context>
    <name>VelaMenuDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
</context>
<context>
    <name>VelaNavigation</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
</context>
<context>
    <name>VelaNote</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>border-image: none;</source>
        <translation>border-image: none;</translation>
    </message>
    <message>
        <source>Note n</source>
        <translation>筆記 n</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/popup-delete);</source>
        <translation>border-image: url(:/reader/popup-delete);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/popup-ok);</source>
        <translation>border-image: url(:/reader/popup-ok);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/popup-cancel);</source>
        <translation>border-image: url(:/reader/popup-cancel);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/left_arrow);</source>
        <translation>background-image: url(:/key/left_arrow);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/words_area);</source>
        <translation>background-image: url(:/key/words_area);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/right_arrow);</source>
        <translation>background-image: url(:/key/right_arrow);</translation>
    </message>
    <message>
        <source>border-width: 5px;</source>
        <translation>border-width: 5px;</translation>
    </message>
    <message>
        <source>Note </source>
        <translation>筆記 </translation>
    </message>
    <message>
        <source>Do you want to delete this note?</source>
        <translation>要刪除此筆記嗎？</translation>
    </message>
</context>
<context>
    <name>VelaNumKeypad</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>border-image: url(:/key/keyboard-bg);</source>
        <translation>border-image: url(:/key/keyboard-bg);</translation>
    </message>
</context>
<context>
    <name>VelaPageSlider</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>1/1</source>
        <translation>1/1</translation>
    </message>
    <message>
        <source>%1</source>
        <translation>%1</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation>%1 / %2</translation>
    </message>
    <message>
        <source>%1-%2 of %3</source>
        <translation>%1-%2 / %3</translation>
    </message>
</context>
<context>
    <name>VelaPowerSaver</name>
    <message>
        <source>Slide the Power switch to resume.</source>
        <translation>滑動電源開關以喚醒裝置。</translation>
    </message>
</context>
<context>
    <name>VelaProgressDialog</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>text</source>
        <translation>文字</translation>
    </message>
</context>
<context>
    <name>VelaReader</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Search Word</source>
        <translation>查詞</translation>
    </message>
    <message>
        <source>Opening...</source>
        <translation>正在開啟...</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>正在載入...</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>無標題</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>錯誤</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>正在搜尋...</translation>
    </message>
    <message>
        <source>Internal Memory is full,
please delete some file.</source>
        <translation>內部儲存空間已滿，
請刪除一些檔案。</translation>
    </message>
    <message>
        <source>External Memory is full,
please delete some file.</source>
        <translation>外部儲存空間已滿，
請刪除一些檔案。</translation>
    </message>
    <message>
        <source>Please wait...</source>
        <translation>請稍候...</translation>
    </message>
    <message>
        <source>Search word</source>
        <translation>查詞</translation>
    </message>
    <message>
        <source>Please tap the word you want to lookup</source>
        <translation>請點選要查詢的字詞</translation>
    </message>
</context>
<context>
    <name>VelaReaderSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>No match</source>
        <translation>沒有符合的項目</translation>
    </message>
    <message>
        <source>More</source>
        <translation>更多</translation>
    </message>
    <message>
        <source>Search Result</source>
        <translation>搜尋結果</translation>
    </message>
</context>
<context>
    <name>VelaRefreshDialog</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Book list reflashing</source>
        <translation>正在重新整理書籍列表</translation>
    </message>
</context>
<context>
    <name>VelaSearch</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Keyword</source>
        <translation>關鍵字</translation>
    </message>
    <message>
        <source>The filename cannot contain: 
 \ / : * ? &quot; &lt; &gt; | </source>
        <translation>檔名不能包含：
 \ / : * ? &quot; &lt; &gt; | </translation>
    </message>
    <message>
        <source>The &quot;.&quot; cannot in first of filename !</source>
        <translation>檔名不能以“.”開頭！</translation>
    </message>
</context>
<context>
    <name>VelaSearchFile</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>搜尋</translation>
    </message>
    <message>
        <source>Context Text</source>
        <translation>上下文</translation>
    </message>
    <message>
        <source>Search area</source>
        <translation>搜尋範圍</translation>
    </message>
    <message>
        <source>Internal</source>
        <translation>內部儲存</translation>
    </message>
    <message>
        <source>SD Card</source>
        <translation>SD 卡</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>尋找</translation>
    </message>
    <message>
        <source>FileName:</source>
        <translation>檔名：</translation>
    </message>
    <message>
        <source>Text:</source>
        <translation>文字：</translation>
    </message>
    <message>
        <source>Search...</source>
        <translation>搜尋...</translation>
    </message>
</context>
<context>
    <name>VelaSearchFileListItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Filemanager List Name</source>
        <translation>Filemanager List Name</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>大小</translation>
    </message>
    <message>
        <source>Ap</source>
        <translation>應用</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>結果</translation>
    </message>
    <message>
        <source>DrEye</source>
        <translation>譯典通</translation>
    </message>
</context>
<context>
    <name>VelaSearchFileListWidget</name>
    <message>
        <source>File not found !!</source>
        <translation>找不到檔案！！</translation>
    </message>
</context>
<context>
    <name>VelaSearchItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>background-color: rgb(220, 220, 220);</source>
        <translation>background-color: rgb(220, 220, 220);</translation>
    </message>
    <message>
        <source>Page </source>
        <translation>頁 </translation>
    </message>
</context>
<context>
    <name>VelaSortWidget</name>
    <message>
        <source>Show bookmarks by page</source>
        <translation>按頁顯示書籤</translation>
    </message>
    <message>
        <source>Show note</source>
        <translation>顯示筆記</translation>
    </message>
    <message>
        <source>Show all items</source>
        <translation>顯示全部</translation>
    </message>
    <message>
        <source>Sort by download date</source>
        <translation>按下載日期排序</translation>
    </message>
    <message>
        <source>Sort by title</source>
        <translation>按書名排序</translation>
    </message>
    <message>
        <source>Sort by author</source>
        <translation>按作者排序</translation>
    </message>
    <message>
        <source>Sort by publication date</source>
        <translation>按出版日期排序</translation>
    </message>
</context>
<context>
    <name>VelaSubMenu</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/bg-menu);</source>
        <translation>border-image: url(:/reader/bg-menu);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-note);</source>
        <translation>border-image: url(:/reader/menu-note);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-addmark);</source>
        <translation>border-image: url(:/reader/menu-addmark);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-marks);</source>
        <translation>border-image: url(:/reader/menu-marks);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-dictionary);</source>
        <translation>border-image: url(:/reader/menu-dictionary);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-info);</source>
        <translation>border-image: url(:/reader/menu-info);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-gotopage);</source>
        <translation>border-image: url(:/reader/menu-gotopage);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-toc);</source>
        <translation>border-image: url(:/reader/menu-toc);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu-layout);</source>
        <translation>border-image: url(:/reader/menu-layout);</translation>
    </message>
    <message>
        <source>border-image: url(:/reader/menu_op_on);</source>
        <translation>border-image: url(:/reader/menu_op_on);</translation>
    </message>
</context>
<context>
    <name>VelaTOCBrowser</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Cover Page&gt;</source>
        <translation>封面&gt;</translation>
    </message>
</context>
<context>
    <name>VelaTOCItem</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>P.</source>
        <translation>頁 </translation>
    </message>
    <message>
        <source>#widget { background-image: url(:/reader/bg-page); }</source>
        <translation>#widget { background-image: url(:/reader/bg-page); }</translation>
    </message>
</context>
<context>
    <name>VelaTitleBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>標題</translation>
    </message>
    <message>
        <source>17:15</source>
        <translation>17:15</translation>
    </message>
    <message>
        <source>100%</source>
        <translation>100%</translation>
    </message>
</context>
<context>
    <name>VelaToolBar</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Sort by title &gt;&gt;</source>
        <translation>按書名排序 &gt;&gt;</translation>
    </message>
    <message>
        <source>Show all items &gt;&gt;</source>
        <translation>顯示全部 &gt;&gt;</translation>
    </message>
</context>
<context>
    <name>VelaWebFavo</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>My Favorite</source>
        <translation>我的收藏</translation>
    </message>
    <message>
        <source>|</source>
        <translation>|</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>刪除</translation>
    </message>
    <message>
        <source>Select
All</source>
        <translation>全選</translation>
    </message>
    <message>
        <source>Deselect
All</source>
        <translation>全不選</translation>
    </message>
</context>
<context>
    <name>VelaWebFavoItem</name>
    <message>
        <source>background-color: rgb(248, 248, 248);</source>
        <translation>background-color: rgb(248, 248, 248);</translation>
    </message>
    <message>
        <source>Week Day</source>
        <translation>星期</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>時間</translation>
    </message>
</context>
<context>
    <name>VelaWebView</name>
    <message>
        <source>Form</source>
        <translation>Form</translation>
    </message>
    <message>
        <source>http://</source>
        <translation>http://</translation>
    </message>
    <message>
        <source>v</source>
        <translation>v</translation>
    </message>
    <message>
        <source>^</source>
        <translation>^</translation>
    </message>
    <message>
        <source>&lt;</source>
        <translation>&lt;</translation>
    </message>
    <message>
        <source>&gt;</source>
        <translation>&gt;</translation>
    </message>
    <message>
        <source>Internet</source>
        <translation>網路瀏覽</translation>
    </message>
    <message>
        <source>Internet not connected</source>
        <translation>未連線到網路</translation>
    </message>
    <message>
        <source>Web page not found</source>
        <translation>找不到網頁</translation>
    </message>
    <message>
        <source>Download.....</source>
        <translation>正在下載.....</translation>
    </message>
    <message>
        <source>Add Favorite Successfully</source>
        <translation>已加入收藏</translation>
    </message>
    <message>
        <source>Add Favorite Failed</source>
        <translation>加入收藏失敗</translation>
    </message>
    <message>
        <source>url:</source>
        <translation>網址：</translation>
    </message>
    <message>
        <source>Download failed.</source>
        <translation>下載失敗。</translation>
    </message>
</context>
<context>
    <name>confirmDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>Exit Internet
browser?</source>
        <translation>離開網路
瀏覽器？</translation>
    </message>
</context>
<context>
    <name>inputMethodDlg</name>
    <message>
        <source>Dialog</source>
        <translation>Dialog</translation>
    </message>
    <message>
        <source>border-image: url(:/list/search-bg);border-width: 5px;</source>
        <translation>border-image: url(:/list/search-bg);border-width: 5px;</translation>
    </message>
    <message>
        <source>background-image: url(:/key/left_arrow);</source>
        <translation>background-image: url(:/key/left_arrow);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/right_arrow);</source>
        <translation>background-image: url(:/key/right_arrow);</translation>
    </message>
    <message>
        <source>background-image: url(:/key/words_area);</source>
        <translation>background-image: url(:/key/words_area);</translation>
    </message>
    <message>
        <source>border-image: url(:/list/search-ok);</source>
        <translation>border-image: url(:/list/search-ok);</translation>
    </message>
    <message>
        <source>border-image: url(:/list/search-cancel);</source>
        <translation>border-image: url(:/list/search-cancel);</translation>
    </message>
    <message>
        <source>border-image: none;</source>
        <translation>border-image: none;</translation>
    </message>
    <message>
        <source>Passwords</source>
        <translation>密碼</translation>
    </message>
</context>
</TS>
