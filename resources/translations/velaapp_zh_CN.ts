<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>VelaApp</name>
    <message>
        <source>Home</source>
        <translation>首页</translation>
    </message>
</context>
<context>
    <name>QTextDocView</name>
    <message>
        <source>Calculate Page Numbers...</source>
        <translation>正在计算页数...</translation>
    </message>
</context>
<context>
    <name>VelaPowerSaver</name>
    <message>
        <source>Slide the Power switch to resume.</source>
        <translation>滑动电源开关以唤醒设备。</translation>
    </message>
</context>
</TS>
