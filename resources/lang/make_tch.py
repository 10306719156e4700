#!/usr/bin/env python3
"""Writes lang_tch.xml (Traditional Chinese) from the sources of lang_en.xml.

Usage: python3 make_tch.py            (run in this folder; needs `opencc`, Debian package opencc)

Every source of the English table, in its order and with its repeats, is converted with
`opencc -c s2t`; the wordings and punctuation below replace or retouch the converted text where
the shipped table reads differently, and the entries of EXTRA are appended. The program embeds the
two XML files as they are committed: this script is an authoring aid, not a build step, so check
its output with `git diff` before committing.
"""

import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path
from xml.sax.saxutils import escape

HERE = Path(__file__).resolve().parent
ROOT_ATTRIBUTES = 'name="ch" guid="{0DAEDE3C-6B94-4a81-9A55-C304FDD69D98}"'

# Translations that are not the plain conversion of their source.
REWORDED = {
    "请选择": "请选择",
    "重设本地配置文件...": "重試本地配置文件...",
    "请选择已存在的离线包": "請選擇已存在得離線包",
    "对不起，检测失败，请稍后再试吧！": "對不起，檢測失敗，請稍後再試！",
    "已成功更新啦！": "已成功更新！",
    "本地的文件组织描述丢失": "本地文件組織描述丟失",
    "%s/%s的MD5校验失败失败": "%s/%s的MD5校驗失敗",
    "恭喜您已由Demo开发者转为正式开发者，请更新正式SDK以继续使用！":
        "恭喜您已由Demo開發者轉為正式開發者，更新正式SDK以繼續使用！",
    "检测到您未安装VQ服务，会影响部分功能的使用，将自动下载安装VQ":
        "檢測到您未安裝VQ服務，會影響部分功能的使用，將自動下載安裝",
    "检测到登录账户所属开发者ID与旧的不一样": "檢測到登錄賬戶的開發者ID與舊的不一致",
    "检测到您是首次更新，检测更新前请注意选择SDK Version":
        "檢測到您是首次更新，檢測更新前請注意選項SDK Version",
}

# Punctuation and spelling fixes applied to the converted text: (old, new) pairs.
RETOUCHED = {
    "安装成功!": [("!", "！")],
    "文件下载成功!": [("!", "！")],
    "文件下载失败!": [("!", "！")],
    "更新失败,请稍后再试！": [(",", "，")],
    "检测到当前已安装SDK,是否覆盖安装？": [(",", "，")],
    "开始更新%s，程序将重新启动...": [("，", ",")],
    "离线导入需要管理员权限，请以管理员权限重启该程序 ！": [(" ！", "！")],
    "检测更新需要管理员权限，请以管理员权限重启该程序 ！": [(" ！", "！")],
    "卸载需要管理员权限，请确定是否以管理员权限重启该程序 ？": [(" ？", "？")],
    "卸      载": [("      ", "     ")],
    "安装VQ程序失败，请手动下载安装。若未安装VQ程序，SDK可正常使用，但会影响SDk编程后的正常测试！":
        [("SDk", "SDK")],
}

# Entries only this table has.
EXTRA = [("请稍等，正在更新...", "請稍等，正在更新...")]


def read_messages(path):
    """Returns the (source, translation) pairs of a table, in document order."""
    root = ET.parse(path).getroot()
    return [(m.findtext("source", ""), m.findtext("translation", ""))
            for m in root.iter("message")]


def write_table(path, messages):
    """Writes a table: one unnamed context, the messages in the given order."""
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             f"<language {ROOT_ATTRIBUTES}>",
             "<context>",
             "    <name></name>"]
    for source, translation in messages:
        lines += ["    <message>",
                  f"        <source>{escape(source)}</source>",
                  f"        <translation>{escape(translation)}</translation>",
                  "    </message>"]
    lines += ["</context>", "</language>", ""]
    Path(path).write_text("\n".join(lines), encoding="utf-8", newline="\n")


def to_traditional(texts):
    if any("\n" in text for text in texts):
        sys.exit("a source spans several lines; convert it by hand")
    result = subprocess.run(["opencc", "-c", "s2t"], input="\n".join(texts) + "\n",
                            capture_output=True, text=True, encoding="utf-8", check=True)
    converted = result.stdout.split("\n")[:len(texts)]
    if len(converted) != len(texts):
        sys.exit("opencc returned fewer lines than it was given")
    return converted


def retouch(source, text):
    for old, new in RETOUCHED.get(source, []):
        if old not in text:
            sys.exit(f"{old!r} not found in the conversion of {source!r}")
        text = text.replace(old, new)
    return text


def main():
    sources = [source for source, _ in read_messages(HERE / "lang_en.xml")]
    unknown = (set(REWORDED) | set(RETOUCHED)) - set(sources)
    if unknown:
        sys.exit(f"not in lang_en.xml: {sorted(unknown)}")
    messages = [(source, REWORDED.get(source) or retouch(source, converted))
                for source, converted in zip(sources, to_traditional(sources))]
    write_table(HERE / "lang_tch.xml", messages + EXTRA)


if __name__ == "__main__":
    main()
