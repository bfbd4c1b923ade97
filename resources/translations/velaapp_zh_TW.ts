<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>VelaApp</name>
    <message>
        <source>Home</source>
        <translation>首頁</translation>
    </message>
</context>
<context>
    <name>QTextDocView</name>
    <message>
        <source>Calculate Page Numbers...</source>
        <translation>正在計算頁數...</translation>
    </message>
</context>
<context>
    <name>VelaPowerSaver</name>
    <message>
        <source>Slide the Power switch to resume.</source>
        <translation>滑動電源開關以喚醒裝置。</translation>
    </message>
</context>
</TS>
