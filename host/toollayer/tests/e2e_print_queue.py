"""The print worker on a real print queue: a private CUPS server with a cups-pdf queue, started in
a folder of its own and stopped at the end; Wine's spooler lists the queue, the print dialog's
test program prints two pages on it, and the PDF it wrote holds two pages, each with its image
centred in the band, the title at the top left and "- n -" at the bottom centre."""

import contextlib
import fcntl
import os
import pwd
import shutil
import subprocess
import sys
import time
from pathlib import Path

from scribora_e2e import Session, check

QUEUE = "ScriboraPDF"


def write_config(root):
    for d in ("spool", "cache", "state", "log", "tmp", "etc"):
        (root / d).mkdir(parents=True, exist_ok=True)
    # The filters run as the spooler's own user: its working folders are open to it.
    for d in ("spool", "cache", "tmp"):
        os.chmod(root / d, 0o1777)
    for d in (root, root / "state", root / "etc"):
        os.chmod(d, 0o755)
    (root / "etc" / "cupsd.conf").write_text(
        f"Listen {root}/cups.sock\nLogLevel warn\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
        "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
        "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
    (root / "etc" / "cups-files.conf").write_text(
        f"ServerRoot {root}/etc\nRequestRoot {root}/spool\nTempDir {root}/tmp\nCacheDir {root}/cache\n"
        f"StateDir {root}/state\nErrorLog {root}/log/error_log\nAccessLog {root}/log/access_log\n"
        f"PageLog {root}/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSandboxing Relaxed\n")


def ink_span(png, box):
    """The leftmost and rightmost dark columns inside box (left, top, right, bottom) of a picture."""
    left, top, right, bottom = box
    out = subprocess.run(["convert", str(png), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                          "-depth", "8", "txt:-"], check=True, stdout=subprocess.PIPE).stdout.decode()
    xs = []
    for line in out.splitlines()[1:]:
        head, _, rest = line.partition(":")
        x = int(head.split(",")[0]) + left
        values = [int(float(v)) for v in rest.split("(")[1].split(")")[0].split(",")[:3]]
        if max(values) < 128:
            xs.append(x)
    return (min(xs), max(xs)) if xs else None


def main():
    for tool in ("cupsd", "lpadmin", "pdfinfo", "pdftoppm"):
        check(shutil.which(tool) or Path("/usr/sbin", tool).exists(), f"{tool} is not installed (scripts/setup)")
    with Session() as s:
        root = s.out_dir / "print-queue"
        shutil.rmtree(root, ignore_errors=True)
        write_config(root)
        env = dict(os.environ, CUPS_SERVER=str(root / "cups.sock"))
        cupsd = subprocess.Popen(["cupsd", "-f", "-c", str(root / "etc" / "cupsd.conf"), "-s",
                                  str(root / "etc" / "cups-files.conf")], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        stack = contextlib.ExitStack()  # the PDF folder's lock, once taken
        try:
            s.wait_for(lambda: (root / "cups.sock").exists(), timeout=20, what="the print server")
            subprocess.run(["lpadmin", "-p", QUEUE, "-E", "-v", "cups-pdf:/", "-P",
                            "/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            # cups-pdf writes into the job owner's home ("Out ${HOME}/PDF"), for every print server
            # of that user alike: another test command on this machine may print there too. Its
            # copy of this test waits on the folder's lock until this one has taken its document.
            out_dir = Path(pwd.getpwuid(os.getuid()).pw_dir) / "PDF"
            out_dir.mkdir(exist_ok=True)
            folder_lock = open(out_dir / ".scribora-e2e.lock", "w")
            stack.callback(folder_lock.close)
            fcntl.flock(folder_lock, fcntl.LOCK_EX)
            # It names the file by the document's title, so an older one may be replaced: by time.
            start = time.time() - 1

            def written():
                found = [f for f in out_dir.glob("VornBoard_CapturedScreen*.pdf") if f.stat().st_mtime >= start]
                return found[0] if found else None

            code, text = s.run("print_dialog_test.exe", "--gtest_filter=*QueueNamedByTheEnvironment*",
                               timeout=240, env={"SCRIBORA_PRINT_QUEUE": QUEUE, "CUPS_SERVER": env["CUPS_SERVER"]})
            check(code == 0 and "[  PASSED  ] 1 test" in text, f"the print program failed:\n{text}")
            pdf = s.wait_for(written, timeout=60, what="the printed document")
            time.sleep(1.0)  # written whole
            try:
                info = subprocess.run(["pdfinfo", str(pdf)], check=True, stdout=subprocess.PIPE).stdout.decode()
                check("Pages:           2" in info, f"not two pages:\n{info}")
                prefix = root / "page"
                subprocess.run(["pdftoppm", "-r", "40", "-png", str(pdf), str(prefix)], check=True)
                pages = sorted(root.glob("page-*.png"))
                check(len(pages) == 2, f"pages rendered: {pages}")
                colours = [(255, 0, 0), (0, 0, 255)]
                for n, png in enumerate(pages):
                    size = subprocess.run(["identify", "-format", "%w %h", str(png)], check=True,
                                          stdout=subprocess.PIPE).stdout.decode().split()
                    w, h = int(size[0]), int(size[1])
                    centre = s.pixel(png, w // 2, h // 2)
                    check(all(abs(a - b) < 40 for a, b in zip(centre, colours[n])),
                          f"page {n + 1}: the image is not at the centre: {centre}")
                    band = h // 30 + 2  # the header and footer bands and a little more
                    title = ink_span(png, (0, 0, w, band))
                    check(title is not None and title[0] < w // 10 and title[1] < w // 2,
                          f"page {n + 1}: no title at the top left: {title}")
                    number = ink_span(png, (0, h - band, w, h))
                    check(number is not None and abs((number[0] + number[1]) // 2 - w // 2) < w // 20,
                          f"page {n + 1}: no page number at the bottom centre: {number}")
            finally:
                pdf.unlink(missing_ok=True)
        finally:
            stack.close()
            cupsd.terminate()
            cupsd.wait(timeout=20)
    print("1 passed, 0 failed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
