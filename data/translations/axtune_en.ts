<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CAboutDlg</name>
    <message>
        <source>关于 Axtune</source>
        <translation>About Axtune</translation>
    </message>
    <message>
        <source>Axtune 伺服驱动器调试软件</source>
        <translation>Axtune servo drive commissioning software</translation>
    </message>
    <message>
        <source>Axtune 开源项目 · 问题与建议请提交到项目的问题列表</source>
        <translation>Axtune open-source project · please report problems and suggestions to the project&apos;s issue list</translation>
    </message>
    <message>
        <source>使用说明 (README)</source>
        <translation>User guide (README)</translation>
    </message>
    <message>
        <source>文档目录 (docs)</source>
        <translation>Documentation folder (docs)</translation>
    </message>
    <message>
        <source>操作软件版本:Ver 1.10</source>
        <translation>Software version: Ver 1.10</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>无法打开 %1
没有可用的程序打开它，请安装 xdg-utils 或直接打开该文件。</source>
        <translation>Cannot open %1
No program is available to open it; please install xdg-utils or open the file directly.</translation>
    </message>
</context>
<context>
    <name>CAxtuneView</name>
    <message>
        <source>是否退出软件？</source>
        <translation>Exit the software?</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
</context>
<context>
    <name>CCommDlg</name>
    <message>
        <source>AxtuneSoft[离线模式]</source>
        <translation>AxtuneSoft[Offline mode]</translation>
    </message>
    <message>
        <source>通信</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>机型:</source>
        <translation>Model:</translation>
    </message>
    <message>
        <source>串口号:</source>
        <translation>Serial port:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rate:</translation>
    </message>
    <message>
        <source>设备号:</source>
        <translation>Device no.:</translation>
    </message>
    <message>
        <source>离线模式</source>
        <translation>Offline mode</translation>
    </message>
    <message>
        <source>连接</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>断开</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>关闭串口失败，检查串口情况.</source>
        <translation>Failed to close the serial port; check the serial port.</translation>
    </message>
    <message>
        <source>关闭串口失败</source>
        <translation>Failed to close the serial port</translation>
    </message>
    <message>
        <source>连接失败,可能线路异常或端口被占用!</source>
        <translation>Connection failed: the line may be faulty or the port in use!</translation>
    </message>
    <message>
        <source>连接失败</source>
        <translation>Connection failed</translation>
    </message>
    <message>
        <source>连接设备失败，请检查线路或设备情况！</source>
        <translation>Failed to connect to the device; please check the line and the device!</translation>
    </message>
    <message>
        <source>驱动数据库中没有机型 %1 的参数表 ParametersTable%1。</source>
        <translation>The drive database has no parameter table ParametersTable%1 for model %1.</translation>
    </message>
    <message>
        <source>机型</source>
        <translation>Model</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>就绪</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>通信</source>
        <translation>Communication</translation>
    </message>
    <message>
        <source>连接伺服</source>
        <translation>Connect servo</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>显示</source>
        <translation>View</translation>
    </message>
    <message>
        <source>参数管理</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>试运行</source>
        <translation>Trial run</translation>
    </message>
    <message>
        <source>波形显示</source>
        <translation>Wave monitor</translation>
    </message>
    <message>
        <source>警报</source>
        <translation>Alarms</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>关于 Axtune(&amp;A)...</source>
        <translation>&amp;About Axtune...</translation>
    </message>
    <message>
        <source>窗口</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>层叠</source>
        <translation>Cascade</translation>
    </message>
    <message>
        <source>平铺</source>
        <translation>Tile</translation>
    </message>
    <message>
        <source>通信中断：串口 %1 已断开</source>
        <translation>Link lost: serial port %1 disconnected</translation>
    </message>
    <message>
        <source>通信恢复：串口 %1 已重新打开</source>
        <translation>Link back: serial port %1 reopened</translation>
    </message>
</context>
<context>
    <name>CParamDlg</name>
    <message>
        <source>读取</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>另存</source>
        <translation>Save as</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>下发</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>逐个下发</source>
        <translation>One by one</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>全部参数</source>
        <translation>All</translation>
    </message>
    <message>
        <source>常规参数</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>出厂比较</source>
        <translation>Factory</translation>
    </message>
    <message>
        <source>恢复出厂</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>参数管理</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>标出驱动器中与出厂值（数据库的默认值）不同的参数</source>
        <translation>Mark the parameters whose value in the drive differs from the factory value (the database&apos;s default)</translation>
    </message>
    <message>
        <source>把选中的行（Ctrl、Shift 可多选）写回出厂值</source>
        <translation>Write the factory values back to the selected rows (Ctrl and Shift select several)</translation>
    </message>
    <message>
        <source>出厂值</source>
        <translation>Factory values</translation>
    </message>
    <message>
        <source>与出厂值不同，出厂值: %1</source>
        <translation>Differs from the factory value; factory value: %1</translation>
    </message>
    <message>
        <source>以下参数的值未知，未与出厂值比较！请先上传，读回驱动器中的值。
</source>
        <translation>The values of these parameters are unknown and were not compared with the factory values! Upload first to read back the values in the drive.
</translation>
    </message>
    <message>
        <source>请先在列表中选中要恢复出厂值的参数（Ctrl、Shift 可多选）。</source>
        <translation>First select the parameters to reset to their factory values in the list (Ctrl and Shift select several).</translation>
    </message>
    <message>
        <source>驱动器未取出厂值（行中是驱动器读回的值）：</source>
        <translation>The drive did not take the factory value (the row shows the value read back from the drive):</translation>
    </message>
    <message>
        <source>值未知，未写入：</source>
        <translation>Value unknown, not written:</translation>
    </message>
    <message>
        <source>数据库中没有出厂值，未写入：</source>
        <translation>No factory value in the database, not written:</translation>
    </message>
    <message>
        <source>以下参数未恢复出厂值：
</source>
        <translation>These parameters were not reset to their factory values:
</translation>
    </message>
    <message>
        <source>读取参数列表</source>
        <translation>Load parameter list</translation>
    </message>
    <message>
        <source>无法读取参数文件 %1：%2</source>
        <translation>Cannot read the parameter file %1: %2</translation>
    </message>
    <message>
        <source>读参数</source>
        <translation>Load parameters</translation>
    </message>
    <message>
        <source>读取参数列表完毕!</source>
        <translation>Parameter list loaded!</translation>
    </message>
    <message>
        <source>另存参数</source>
        <translation>Save parameters as</translation>
    </message>
    <message>
        <source>参数文件 %1 未能保存，原有文件保持不变：%2</source>
        <translation>The parameter file %1 was not saved; the existing file is unchanged: %2</translation>
    </message>
    <message>
        <source>参数值未知：</source>
        <translation>Parameter values unknown:</translation>
    </message>
    <message>
        <source>超出范围 %1 ~ %2</source>
        <translation>out of range %1 ~ %2</translation>
    </message>
    <message>
        <source>驱动器中的值: %1</source>
        <translation>Value in the drive: %1</translation>
    </message>
    <message>
        <source>以下参数的值未知，不能%1！请先上传，读回驱动器中的值。
</source>
        <translation>The values of these parameters are unknown, so %1 is not possible! Upload first to read back the values in the drive.
</translation>
    </message>
    <message>
        <source>
常规参数的勾选不能保存, 驱动器参数照常保存.</source>
        <translation>
The common-parameter ticks cannot be saved; the drive&apos;s parameters are saved as usual.</translation>
    </message>
    <message>
        <source>保存参数</source>
        <translation>Save parameters</translation>
    </message>
    <message>
        <source>保存参数  成功!</source>
        <translation>Save parameters  succeeded!</translation>
    </message>
    <message>
        <source>保存参数  失败!</source>
        <translation>Save parameters  failed!</translation>
    </message>
    <message>
        <source>通信故障</source>
        <translation>Communication fault</translation>
    </message>
    <message>
        <source> 未读取。</source>
        <translation> not read.</translation>
    </message>
    <message>
        <source>未能从驱动器读取：</source>
        <translation>Could not read from the drive:</translation>
    </message>
    <message>
        <source> 未能读取：</source>
        <translation> could not be read: </translation>
    </message>
    <message>
        <source>读取参数过程中出错!可能是数据丢失或通信出现故障!
</source>
        <translation>Error while reading the parameters! Data may have been lost or the communication failed!
</translation>
    </message>
    <message>
        <source>
值未知的参数显示为 ?。</source>
        <translation>
Parameters whose value is unknown are shown as ?.</translation>
    </message>
    <message>
        <source>下发参数</source>
        <translation>Download parameters</translation>
    </message>
    <message>
        <source>下传参数过程中出错!可能是数据丢失或通信出现故障!</source>
        <translation>Error while downloading the parameters! Data may have been lost or the communication failed!</translation>
    </message>
    <message>
        <source> 未确认写入：</source>
        <translation> write not confirmed: </translation>
    </message>
    <message>
        <source> 未发送。</source>
        <translation> not sent.</translation>
    </message>
    <message>
        <source>下发参数到伺服驱动器中出错！
</source>
        <translation>Error downloading the parameters to the servo drive!
</translation>
    </message>
    <message>
        <source>传输出错</source>
        <translation>Transfer error</translation>
    </message>
    <message>
        <source>未能从驱动器读回：</source>
        <translation>Could not read back from the drive:</translation>
    </message>
    <message>
        <source>已跳过无法识别的行: </source>
        <translation>Skipped unrecognised lines: </translation>
    </message>
    <message>
        <source> 等，共 %1 行</source>
        <translation> and more, %1 lines in all</translation>
    </message>
</context>
<context>
    <name>CParamListCtrl</name>
    <message>
        <source>常规参数</source>
        <translation>Common</translation>
    </message>
    <message>
        <source>编号</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>参数名称</source>
        <translation>Parameter name</translation>
    </message>
    <message>
        <source>参数值</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>范 围</source>
        <translation>Range</translation>
    </message>
    <message>
        <source>默认值</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>单 位</source>
        <translation>Unit</translation>
    </message>
    <message>
        <source>备 注</source>
        <translation>Remark</translation>
    </message>
</context>
<context>
    <name>LinkFailure</name>
    <message>
        <source>串口已断开</source>
        <translation>serial port disconnected</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>serial port not open</translation>
    </message>
    <message>
        <source>串口读写失败</source>
        <translation>serial port read/write failed</translation>
    </message>
    <message>
        <source>驱动器无应答</source>
        <translation>no answer from the drive</translation>
    </message>
    <message>
        <source>应答校验错误</source>
        <translation>reply checksum error</translation>
    </message>
    <message>
        <source>应答来自其他站号</source>
        <translation>reply from another station</translation>
    </message>
    <message>
        <source>应答格式错误</source>
        <translation>malformed reply</translation>
    </message>
    <message>
        <source>请求无法发送</source>
        <translation>request cannot be sent</translation>
    </message>
    <message>
        <source>驱动器不支持该功能(异常码 1)</source>
        <translation>the drive does not support this function (exception code 1)</translation>
    </message>
    <message>
        <source>驱动器没有该寄存器(异常码 2)</source>
        <translation>the drive has no such register (exception code 2)</translation>
    </message>
    <message>
        <source>驱动器拒绝了该值(异常码 3)</source>
        <translation>the drive refused the value (exception code 3)</translation>
    </message>
    <message>
        <source>驱动器内部故障(异常码 4)</source>
        <translation>drive internal fault (exception code 4)</translation>
    </message>
    <message>
        <source>驱动器拒绝了该请求(异常码 %1)</source>
        <translation>the drive refused the request (exception code %1)</translation>
    </message>
</context>
<context>
    <name>ParamTable</name>
    <message>
        <source>数据连接库失败！</source>
        <translation>Failed to connect to the database!</translation>
    </message>
    <message>
        <source>参数表 %1 中地址 %2 有不止一条记录：每个地址只能有一条，参数表未读入。</source>
        <translation>Parameter table %1 has more than one record at address %2: each address may have only one; the parameter table was not read.</translation>
    </message>
    <message>
        <source>参数表 %1 中有 %2 条记录未读入：地址不在 0~199 之内，或已超过 200 条。</source>
        <translation>%2 records of parameter table %1 were not read: their address is not within 0~199, or there are more than 200.</translation>
    </message>
</context>
<context>
    <name>SlotStates</name>
    <message>
        <source>尚未从驱动器读取</source>
        <translation>not read from the drive yet</translation>
    </message>
</context>
<context>
    <name>TransferText</name>
    <message>
        <source>寄存器 %1</source>
        <translation>register %1</translation>
    </message>
    <message>
        <source>寄存器 %1~%2</source>
        <translation>registers %1~%2</translation>
    </message>
    <message>
        <source>%1，超出范围 %2 ~ %3</source>
        <translation>%1, out of range %2 ~ %3</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source> 等，共 %1 个</source>
        <translation> and more, %1 in all</translation>
    </message>
    <message>
        <source> 被拒绝，整块未写入：</source>
        <translation> refused, the whole block was not written: </translation>
    </message>
    <message>
        <source>  参数 %1 = %2</source>
        <translation>  parameter %1 = %2</translation>
    </message>
    <message>
        <source>逐个下发在寄存器 %1 处中止：%2。</source>
        <translation>One-by-one download stopped at register %1: %2.</translation>
    </message>
    <message>
        <source> 已写入，</source>
        <translation> written, </translation>
    </message>
    <message>
        <source> 未写入。</source>
        <translation> not written.</translation>
    </message>
    <message>
        <source>驱动器拒绝了 %1 个寄存器：</source>
        <translation>The drive refused %1 registers:</translation>
    </message>
    <message>
        <source>逐个下发完成，驱动器拒绝了 %1 个寄存器，其余已写入：</source>
        <translation>One-by-one download done; the drive refused %1 registers, the rest were written:</translation>
    </message>
    <message>
        <source>  寄存器 %1 = %2：%3</source>
        <translation>  register %1 = %2: %3</translation>
    </message>
    <message>
        <source>  等，共 %1 个</source>
        <translation>  and more, %1 in all</translation>
    </message>
</context>
</TS>
