#!/usr/bin/env python3
"""Writes the sample catalog's pages in code page 1251, as catalogs written on
Windows keep them. Run once by hand; the results are kept in catalog/."""
import os
import struct
import math

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "catalog")

HEAD = """<HTML>
<HEAD>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=windows-1251">
<TITLE>{title}</TITLE>
<LINK REL="stylesheet" TYPE="text/css" HREF="style.css">
</HEAD>
"""

PAGES = {}

PAGES["index.htm"] = """<HTML>
<HEAD>
<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=windows-1251">
<TITLE>Каталог продукции «Север-инструмент»</TITLE>
</HEAD>
<FRAMESET COLS="210,*" BORDER=4>
  <FRAME SRC="contents.htm" NAME="contents" SCROLLING="auto" MARGINWIDTH=8>
  <FRAME SRC="main.htm" NAME="main">
  <NOFRAMES>
  <BODY>Для просмотра каталога нужна поддержка фреймов. <A HREF="main.htm">Главная страница</A>.</BODY>
  </NOFRAMES>
</FRAMESET>
</HTML>
"""

PAGES["contents.htm"] = HEAD.format(title="Содержание") + """<BODY CLASS="contents" BGCOLOR="#EEF2F7">
<P><A HREF="main.htm" TARGET="main"><IMG SRC="img/logo.png" WIDTH=180 HEIGHT=60 BORDER=0 ALT="Север-инструмент"></A></P>
<H3>Содержание</H3>
<UL CLASS="menu">
<LI><A HREF="main.htm" TARGET="main">Главная</A>
<LI><A HREF="products.htm" TARGET="main">Продукция</A>
  <UL>
  <LI><A HREF="products.htm#hand" TARGET="main">Ручной инструмент</A>
  <LI><A HREF="products.htm#discs" TARGET="main">Отрезные диски</A>
  </UL>
<LI><A HREF="prices.htm" TARGET="main">Прайс-лист</A>
<LI><A HREF="plan.htm" TARGET="main">План склада</A>
<LI><A HREF="order.htm" TARGET="main">Заявка</A>
<LI><A HREF="docs.htm" TARGET="main">Документы</A>
<LI><A HREF="about.htm" TARGET="main">О компании</A>
</UL>
<HR SIZE=1 NOSHADE>
<P CLASS="small">Сегодня: <!--#Date--></P>
</BODY>
</HTML>
"""

PAGES["main.htm"] = HEAD.format(title="Каталог продукции «Север-инструмент»") + """<BODY>
<CENTER><IMG SRC="img/banner.gif" WIDTH=468 HEIGHT=40 ALT="Скидки"></CENTER>
<H1>Добро пожаловать!</H1>
<P>Перед вами электронный каталог продукции компании <B>«Север-инструмент»</B>.
Каталог работает без подключения к сети: все страницы, рисунки и документы
находятся на этом диске.</P>
<P>В каталоге вы найдёте:</P>
<OL>
<LI>описание <A HREF="products.htm">ручного инструмента и расходных материалов</A>;
<LI><A HREF="prices.htm">прайс-лист</A> с оптовыми ценами;
<LI><A HREF="plan.htm">план склада</A> с отделами;
<LI><A HREF="order.htm">форму заявки</A>.
</OL>
<DIV CLASS="note">Цены действительны на <!--#Date-->. Каталог обновляется ежемесячно.</DIV>
<P ALIGN=right><I>Отдел продаж</I></P>
</BODY>
</HTML>
"""

PAGES["products.htm"] = HEAD.format(title="Продукция") + """<BODY>
<H2><A NAME="hand">Ручной инструмент</A></H2>
<TABLE BORDER=0 CELLPADDING=6 CELLSPACING=0 WIDTH="100%">
<TR VALIGN=top>
  <TD WIDTH=170><IMG SRC="img/hammer.jpg" WIDTH=160 HEIGHT=120 ALT="Молоток"></TD>
  <TD><H4>Молоток слесарный СИ-500</H4>
  <UL>
  <LI>масса бойка — 500 г;
  <LI>рукоять из берёзы;
  <LI>закалённый боёк.
  </UL></TD>
</TR>
<TR VALIGN=top>
  <TD><IMG SRC="img/screwdriver.jpg" WIDTH=160 HEIGHT=120 ALT="Отвёртка"></TD>
  <TD><H4>Отвёртка крестовая PH2</H4>
  <P>Стержень из хромованадиевой стали, двухкомпонентная рукоять.
  Длина стержня 100 мм.</P></TD>
</TR>
</TABLE>
<H2><A NAME="discs">Отрезные диски</A></H2>
<P><IMG SRC="img/disc.jpg" WIDTH=160 HEIGHT=120 ALIGN=left HSPACE=8 ALT="Диск">
Диски для угловых шлифовальных машин диаметром 115, 125 и 230 мм.
Подходят для резки металла и нержавеющей стали. Максимальная скорость
вращения указана на этикетке диска.</P>
<P STYLE="clear:left">Все изделия сертифицированы. Гарантия — 12 месяцев.</P>
<P><A HREF="main.htm">&laquo; На главную</A></P>
</BODY>
</HTML>
"""

rows = [
    ("СИ-500", "Молоток слесарный 500 г", "шт.", "450", "410"),
    ("СИ-800", "Молоток слесарный 800 г", "шт.", "590", "540"),
    ("PH2-100", "Отвёртка крестовая PH2", "шт.", "180", "160"),
    ("SL6-125", "Отвёртка шлицевая 6 мм", "шт.", "170", "150"),
    ("Д-115", "Диск отрезной 115 мм", "упак. 10 шт.", "350", "320"),
    ("Д-125", "Диск отрезной 125 мм", "упак. 10 шт.", "390", "355"),
    ("Д-230", "Диск отрезной 230 мм", "упак. 5 шт.", "520", "470"),
]
body = []
for i, (code, name, unit, retail, bulk) in enumerate(rows):
    color = ' BGCOLOR="#F4F7FB"' if i % 2 else ""
    body.append(f"<TR{color}><TD>{code}</TD><TD><A HREF=\"products.htm\">{name}</A></TD>"
                f"<TD ALIGN=center>{unit}</TD><TD ALIGN=right>{retail}</TD><TD ALIGN=right><B>{bulk}</B></TD></TR>")
PAGES["prices.htm"] = HEAD.format(title="Прайс-лист") + """<BODY>
<H2>Прайс-лист</H2>
<P>Цены указаны в рублях с НДС на <!--#Date-->.</P>
<TABLE BORDER=1 CELLPADDING=4 CELLSPACING=0 WIDTH="100%" CLASS="prices">
<CAPTION ALIGN=bottom><FONT SIZE=1>Оптовая цена — от 10 единиц товара.</FONT></CAPTION>
<TR BGCOLOR="#1F4E8C"><TH ROWSPAN=2><FONT COLOR=white>Артикул</FONT></TH><TH ROWSPAN=2><FONT COLOR=white>Наименование</FONT></TH>
<TH ROWSPAN=2><FONT COLOR=white>Ед.</FONT></TH><TH COLSPAN=2><FONT COLOR=white>Цена, руб.</FONT></TH></TR>
<TR BGCOLOR="#1F4E8C"><TH><FONT COLOR=white>розница</FONT></TH><TH><FONT COLOR=white>опт</FONT></TH></TR>
""" + "\n".join(body) + """
</TABLE>
<P><A HREF="order.htm">Оформить заявку &raquo;</A></P>
</BODY>
</HTML>
"""

PAGES["plan.htm"] = HEAD.format(title="План склада") + """<BODY>
<H2>План склада</H2>
<P>Щёлкните отдел на плане, чтобы перейти к его товарам.</P>
<P><IMG SRC="img/plan.gif" WIDTH=300 HEIGHT=160 USEMAP="#plan" BORDER=0 ALT="План склада"></P>
<MAP NAME="plan">
<AREA SHAPE="rect" COORDS="10,10,130,150" HREF="products.htm#hand" TITLE="Ручной инструмент">
<AREA SHAPE="circle" COORDS="210,55,40" HREF="products.htm#discs" TITLE="Отрезные диски">
<AREA SHAPE="poly" COORDS="160,150,290,150,290,100,220,100" HREF="about.htm" TITLE="Склад и доставка">
</MAP>
<P><IMG SRC="img/store.bmp" WIDTH=120 HEIGHT=80 ALIGN=middle ALT="Склад"> Склад открыт с 9:00 до 18:00.</P>
</BODY>
</HTML>
"""

PAGES["order.htm"] = HEAD.format(title="Заявка") + """<BODY>
<H2>Заявка на поставку</H2>
<FORM ACTION="order.htm" METHOD=post NAME="order">
<TABLE BORDER=0 CELLPADDING=3>
<TR><TD>Организация:</TD><TD><INPUT TYPE=text NAME="company" SIZE=30></TD></TR>
<TR><TD>Телефон:</TD><TD><INPUT TYPE=text NAME="phone" SIZE=20 MAXLENGTH=20></TD></TR>
<TR><TD>Товар:</TD><TD><SELECT NAME="item">
<OPTION VALUE="СИ-500" SELECTED>Молоток слесарный 500 г
<OPTION VALUE="PH2-100">Отвёртка крестовая PH2
<OPTION VALUE="Д-125">Диск отрезной 125 мм
</SELECT></TD></TR>
<TR><TD>Количество:</TD><TD><INPUT TYPE=text NAME="count" VALUE="10" SIZE=5></TD></TR>
<TR><TD>Доставка:</TD><TD><INPUT TYPE=radio NAME="delivery" VALUE="self" CHECKED> самовывоз
<INPUT TYPE=radio NAME="delivery" VALUE="courier"> курьер</TD></TR>
<TR><TD></TD><TD><INPUT TYPE=checkbox NAME="invoice" VALUE="yes"> нужен счёт</TD></TR>
<TR><TD VALIGN=top>Примечание:</TD><TD><TEXTAREA NAME="note" ROWS=4 COLS=40 WRAP=soft></TEXTAREA></TD></TR>
<TR><TD></TD><TD><INPUT TYPE=submit VALUE="Отправить"> <INPUT TYPE=reset VALUE="Очистить"></TD></TR>
</TABLE>
</FORM>
<P CLASS="small">Заполненную заявку можно также отправить по почте:
<A HREF="mailto:sales@example.ru">sales@example.ru</A>.</P>
</BODY>
</HTML>
"""

PAGES["docs.htm"] = HEAD.format(title="Документы") + """<BODY>
<H2>Документы</H2>
<UL>
<LI><A HREF="exec://xmessage%20-center%20-file%20docs\\readme.txt">Открыть памятку покупателя</A> (программа просмотра текста)
<LI><A HREF="shell://docs\\readme.txt">Памятка покупателя в программе по умолчанию</A>
<LI><A HREF="shell://docs">Папка с документами</A>
<LI><A HREF="exec://xmessage%20-center%20Каталог%20сохраняет%20временные%20файлы%20в%20{tmp}">Где хранятся временные файлы</A>
<LI><A HREF="docs\\readme.txt">Памятка как текстовая страница</A>
</UL>
<H3>В сети</H3>
<P>Сайт компании: <A HREF="http://www.example.ru/">www.example.ru</A>,
архив прайс-листов: <A HREF="ftp://ftp.example.ru/prices/">ftp.example.ru</A>.</P>
</BODY>
</HTML>
"""

PAGES["about.htm"] = HEAD.format(title="О компании") + """<BODY>
<H2>О компании</H2>
<BLOCKQUOTE>«Север-инструмент» поставляет ручной и электроинструмент с 1998 года.</BLOCKQUOTE>
<DL>
<DT><B>Адрес склада</B>
<DD>г. Архангельск, ул. Складская, д. 5
<DT><B>Телефон</B>
<DD>(8182) 00-00-00
</DL>
<PRE>
Режим работы:
  пн-пт   9:00 - 18:00
  сб     10:00 - 15:00
</PRE>
<P><A HREF="main.htm">&laquo; На главную</A></P>
</BODY>
</HTML>
"""

CSS = """/* Оформление каталога */
BODY { font-family: Arial; font-size: 10pt; margin: 12px; }
H1 { color: #1F4E8C; font-size: 18pt; }
H2 { color: #1F4E8C; font-size: 14pt; border-bottom: 1px solid #1F4E8C; }
H3, H4 { color: #2C3E50; }
A:link { color: #1F4E8C; }
A:hover { color: #C0392B; }
.contents { margin: 6px; }
.menu LI { list-style-image: url(img/bullet.png); }
.note { background-color: #FDF6E3; border: 1px solid #E0C98B; padding: 6px; margin-top: 10px; }
.small { font-size: 8pt; color: #555555; }
TABLE.prices TD { font-size: 9pt; }
"""

README = """ПАМЯТКА ПОКУПАТЕЛЯ

1. Выберите товар в каталоге.
2. Заполните заявку или позвоните в отдел продаж.
3. Оплатите счёт в течение трёх рабочих дней.
"""

INI = """; Настройки каталога
[Common]
URL=index.htm
Sound=start.wav
Fixed=1
Width=800
Height=600
TopMost=0
"""


def crlf(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def write(name, text):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(crlf(text).encode("cp1251"))


def write_chime(path):
    """A short two-note chime, 16-bit mono PCM WAV."""
    rate = 22050
    samples = []
    for freq, length in ((880.0, 0.12), (1318.5, 0.18)):
        n = int(rate * length)
        for i in range(n):
            envelope = min(1.0, i / 200.0) * (1.0 - i / n)
            samples.append(int(9000 * envelope * math.sin(2 * math.pi * freq * i / rate)))
    data = b"".join(struct.pack("<h", s) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, rate, rate * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    with open(path, "wb") as f:
        f.write(header + data)


for name, text in PAGES.items():
    write(name, text)
write("style.css", CSS)
write("docs/readme.txt", README)
write("Browser.ini", INI)
write_chime(os.path.join(HERE, "start.wav"))
