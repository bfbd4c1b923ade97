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
</TS>
